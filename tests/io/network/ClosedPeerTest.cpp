// Lines a peer sent before it closed its socket: when the server checks such
// a peer, only the kernel's remainder of the socket is left, which names no
// user, so the lines never run, whoever sent them. A peer that only shut down
// its sending side still holds its socket and gets its answer. The server's
// thread is held while the peers connect and close, so that every check comes
// after the close.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AnotherUser.h"
#include "RemoteConsoleSupport.h"
#include "io/network/PeerOwner.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::countStartingWith;

// Connections the other user holds open, and the lines it sends and closes.
constexpr int kHeldConnections = 200;
constexpr int kClosedLines = 300;

// How many of the texts hold `part`.
std::size_t countContaining(const std::vector<std::string>& texts, const std::string& part)
{
    std::size_t count = 0;
    for (const auto& text : texts) {
        count += text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

enum StrangerExit {
    kStrangerOk = 0,
    kStrangerNoUser = 10,
    kStrangerNoConnect = 11,
    kStrangerNoWrite = 12,
    kStrangerNoControl = 13,
};
// What the stranger writes to its control socket once all lines are sent,
// and what tells it to end.
constexpr char kStrangerSent = 's';
constexpr char kStrangerEnd = 'e';

// The child: holds connections open, then sends the line on connections of
// its own, each closed at once; it tells when all are sent and ends when
// told.
int sendAndCloseAsAnotherUser(unsigned short port, const std::string& line, int control)
{
    if (!test::BecomeNobody()) {
        return kStrangerNoUser;
    }
    static int held[kHeldConnections];
    for (int& fd : held) {
        if ((fd = test::ConnectToLoopback(port)) < 0) {
            return kStrangerNoConnect;
        }
    }
    for (int sent = 0; sent < kClosedLines; ++sent) {
        const int fd = test::ConnectToLoopback(port);
        if (fd < 0) {
            return kStrangerNoConnect;
        }
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return kStrangerNoWrite;
        }
        ::close(fd);
    }
    char end = 0;
    if (::write(control, &kStrangerSent, 1) != 1 || ::read(control, &end, 1) != 1) {
        return kStrangerNoControl;
    }
    return kStrangerOk;
}

// The whole process runs as another user while it lives (its real user stays
// root, so that it can return).
class EffectiveUser {
public:
    explicit EffectiveUser(uid_t uid) : changed(uid != ::geteuid()) { ok = !changed || ::seteuid(uid) == 0; }
    ~EffectiveUser()
    {
        if (changed && ok && ::seteuid(0) == 0) {
            // A change of user made the process undumpable.
            ::prctl(PR_SET_DUMPABLE, 1);
        }
    }
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;
    bool Ok() const { return ok; }

private:
    const bool changed;
    bool ok = false;
};

class ClosedPeerTest : public test::RemoteConsoleTest {};

TEST_F(ClosedPeerTest, TheOwnersLineSentAndClosedIsRefusedAndAHalfClosedPeerGetsItsAnswer)
{
    const unsigned short started = test::FreePort();
    test::LogCapture log(1);
    test::HeldContext held(test::Network());
    test::Peer closing(port);
    closing.Write("tcp-start --port=" + std::to_string(started) + "\n");
    closing.Close();
    test::Peer halfClosed(port);
    halfClosed.Write("use -s\n");
    halfClosed.ShutdownSending();
    held.Release();

    EXPECT_EQ(halfClosed.ReadLine(), "Current serial=\n");
    EXPECT_EQ(halfClosed.ReadLine(), "Current nodeID=65535\n");
    EXPECT_EQ(halfClosed.ReadLine(), "\n");
    EXPECT_TRUE(halfClosed.ReadsEnd());
    EXPECT_FALSE(SocketHandler::FindSocket(L"", started));
    const auto texts = log.Texts();
    EXPECT_EQ(countContaining(texts, " closed its socket before it was checked"), 1u);
    EXPECT_EQ(countStartingWith(texts, "Refused peer="), 1u);
    EXPECT_EQ(countStartingWith(texts, "Remote input line: tcp-start"), 0u);
    EXPECT_EQ(countStartingWith(texts, "Remote input line: use -s"), 1u);
}

// The attack on a root server (which must run as root for raw Ethernet
// links), and the same on a server of an ordinary user.
TEST_F(ClosedPeerTest, AnotherUsersLinesSentAndClosedBehindAFloodRunNone)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    for (const uid_t server : {uid_t{0}, uid_t{65533}}) {
        SCOPED_TRACE("server uid " + std::to_string(server));
        const unsigned short started = test::FreePort();
        const std::string line = "tcp-start --port=" + std::to_string(started) + "\n";
        test::LogCapture log(1);
        {
            const EffectiveUser user(server);
            ASSERT_TRUE(user.Ok());
            const auto before = PeerOwnerLookupCounts().socketQueries;
            test::HeldContext held(test::Network());
            test::ControlledChild stranger(
                [&](int control) { return sendAndCloseAsAnotherUser(port, line, control); }, 60);
            ASSERT_TRUE(stranger.Started());
            ASSERT_TRUE(stranger.Expect(kStrangerSent));
            held.Release();
            ASSERT_TRUE(test::WaitUntil([&] {
                return PeerOwnerLookupCounts().socketQueries - before >= kHeldConnections + kClosedLines;
            }));
            RunOn(test::Network());
            ASSERT_TRUE(stranger.Send(kStrangerEnd));
            EXPECT_EQ(stranger.Finish(), kStrangerOk);
        }
        const auto texts = log.Texts();
        EXPECT_EQ(countStartingWith(texts, "Remote input line: "), 0u) << "lines of another user ran";
        EXPECT_FALSE(SocketHandler::FindSocket(L"", started));
        EXPECT_EQ(countStartingWith(texts, "Refused peer="), static_cast<std::size_t>(kHeldConnections + kClosedLines));
        EXPECT_EQ(countContaining(texts, " closed its socket before it was checked"),
                  static_cast<std::size_t>(kClosedLines));
        EXPECT_EQ(countContaining(texts, " belongs to uid 65534"), static_cast<std::size_t>(kHeldConnections));
    }
}

}  // namespace
}  // namespace tavorin
