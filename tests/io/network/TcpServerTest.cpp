// The TCP server: which local addresses reach it by default and with the
// any-address option, no owner call once it is destroyed, and accept
// errors retried on the manual clock instead of at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include "TcpTestSupport.h"
#include "io/TimerQueue.h"
#include "io/network/TcpServer.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using boost::asio::ip::tcp;
using test::countStartingWith;
using test::AnyAddressOption;
using test::kOnConnection;
using test::Network;
using test::OtherLocalAddresses;
using test::RecordingOwner;

bool hostHasIPv6Loopback()
{
    boost::asio::io_context context;
    tcp::acceptor probe(context);
    boost::system::error_code error;
    probe.open(tcp::v6(), error);
    if (!error) {
        probe.bind(tcp::endpoint(boost::asio::ip::address_v6::loopback(), 0), error);
    }
    return !error;
}

bool reaches(const boost::asio::ip::address& address, unsigned short port)
{
    boost::asio::io_context context;
    tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect(tcp::endpoint(address, port), error);
    return !error;
}

// The calling thread in a network namespace of its own, its loopback up and
// its ephemeral ports `range` ("first last"), until destroyed. Needs root.
class OwnNetwork {
public:
    explicit OwnNetwork(const char* range) : home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        if (home < 0 || ::unshare(CLONE_NEWNET) != 0) {
            return;
        }
        entered = true;
        const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq loopback{};
        std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &loopback) == 0;
        loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
        up = up && ::ioctl(control, SIOCSIFFLAGS, &loopback) == 0;
        if (control >= 0) {
            ::close(control);
        }
        std::ofstream ports("/proc/sys/net/ipv4/ip_local_port_range");
        ports << range;
        ports.close();
        ready = up && !ports.fail();
    }
    ~OwnNetwork()
    {
        if (entered && ::setns(home, CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "the thread stays in the test's network namespace";
        }
        if (home >= 0) {
            ::close(home);
        }
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    bool Ready() const { return ready; }

private:
    const int home;
    bool entered = false;
    bool ready = false;
};

class TcpServerTest : public test::IOContextTest {};

// Port 0: IPv6 draws, IPv4 takes the same port. Here the draw is 40000 or
// 40001, and the kernel draws odd ports first; another socket holds 40001 on
// IPv4, as another program's connection from it would.
TEST_F(TcpServerTest, PortZeroIsOneFreeOnBothLoopbackAddresses)
{
    const OwnNetwork network("40000 40001");
    if (!network.Ready()) {
        GTEST_SKIP() << "needs root for a network namespace of its own";
    }
    if (!hostHasIPv6Loopback()) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    boost::asio::io_context context;
    tcp::socket holder(context);
    holder.open(tcp::v4());
    holder.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), 40001));
    RecordingOwner owner;
    test::LogCapture log(-1);
    tcp_server server(&owner, kOnConnection, Network(), 0);
    EXPECT_EQ(server.listening(), (std::vector<std::wstring>{L"::1:40000", L"127.0.0.1:40000"}));
    EXPECT_EQ(countStartingWith(log.Texts(), "tcp_server: listening on "), 2u) << "the refused draw is not one";
}

TEST_F(TcpServerTest, OnlyLoopbackReachesTheServerUnlessEveryAddressIsAskedFor)
{
    std::vector<boost::asio::ip::address> loopbacks = {boost::asio::ip::address_v4::loopback()};
    if (hostHasIPv6Loopback()) {
        loopbacks.emplace_back(boost::asio::ip::address_v6::loopback());
    }
    const auto others = OtherLocalAddresses();
    for (const bool any : {false, true}) {
        SCOPED_TRACE(any ? "any address" : "loopback only");
        const AnyAddressOption option(any);
        RecordingOwner owner;
        test::LogCapture log(-1);
        tcp_server server(&owner, kOnConnection, Network(), 0);
        const unsigned short port = server.port();
        std::size_t reached = 0;
        for (const auto& address : loopbacks) {
            EXPECT_TRUE(reaches(address, port)) << address.to_string();
            ++reached;
        }
        for (const auto& address : others) {
            EXPECT_EQ(reaches(address, port), any) << address.to_string();
            reached += any ? 1 : 0;
        }
        ASSERT_TRUE(owner.WaitFor(reached));
        RunOn(Network());
        EXPECT_EQ(owner.Streams().size(), reached);
        const auto texts = log.Texts();
        if (!any) {
            EXPECT_EQ(server.listening().size(), loopbacks.size());
            EXPECT_EQ(countStartingWith(texts, "tcp_server: listening on 127.0.0.1:" + std::to_string(port)), 1u);
        }
        EXPECT_EQ(countStartingWith(texts, "tcp_server: listening on "), server.listening().size());
        for (const auto& stream : owner.Streams()) {
            ASSERT_NE(stream, nullptr);
            stream->stop();
        }
    }
}

TEST_F(TcpServerTest, ADestroyedServerCallsNoOwner)
{
    RecordingOwner owner;
    test::LogCapture log(0);
    std::size_t listening = 0;
    {
        tcp_server server(&owner, kOnConnection, Network(), 0);
        listening = server.listening().size();
    }
    // The cancelled accepts were queued when the listening sockets closed.
    RunOn(Network());
    EXPECT_TRUE(owner.Streams().empty());
    EXPECT_EQ(countStartingWith(log.Texts(), "tcp_server: server stopped"), listening);
}

TEST_F(TcpServerTest, AnAcceptQueuedWhenTheServerGoesCallsNoOwner)
{
    // A context run by this thread: the accept completes in the same turn
    // that destroys the server.
    boost::asio::io_context context;
    RecordingOwner owner;
    auto server = std::make_unique<tcp_server>(&owner, kOnConnection, context, 0);
    tcp::socket peer(context);
    peer.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), server->port()));
    boost::asio::post(context, [&server] { server.reset(); });
    context.run();
    EXPECT_EQ(server, nullptr);
    EXPECT_TRUE(owner.Streams().empty());
}

// Runs what is ready, but a bounded number of handlers: an accept retried
// at once would otherwise keep poll() busy for ever.
void pollSome(boost::asio::io_context& context)
{
    for (int handlers = 0; handlers < 50 && context.poll_one() != 0; ++handlers) {
    }
}

// In a child process, so that the descriptor limit stays there: a peer
// waits in the backlog while no descriptor is left to accept it. Returns
// 0 when every check holds, else the number of the first that failed.
int acceptWithoutDescriptors()
{
    boost::asio::io_context context;
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    RecordingOwner owner;
    test::LogCapture log(0);
    tcp_server server(&owner, kOnConnection, context, 0, timers);
    const tcp::endpoint address(boost::asio::ip::address_v4::loopback(), server.port());
    // The sanitizers' own checks need descriptors the first time they meet
    // a type: the accept and the retry timer meet theirs here, beforehand.
    tcp::socket early(context);
    early.connect(address);
    pollSome(context);
    if (owner.Streams().size() != 1 || !owner.Streams()[0]) {
        return 9;
    }
    owner.Streams()[0]->stop();
    // Its socket closes on the context's thread: here, once polled.
    pollSome(context);
    OneShotTimer warmUp(timers);
    warmUp.Wait(tcp_server::kAcceptRetry, [](const boost::system::error_code&) {});
    warmUp.Cancel();
    timers->Advance(tcp_server::kAcceptRetry);
    owner.Clear();
    tcp::socket peer(context);
    peer.connect(address);

    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const int lowestFree = dup(0);
    close(lowestFree);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowestFree);
    setrlimit(RLIMIT_NOFILE, &low);

    int failed = 0;
    const auto check = [&failed](int number, bool holds) {
        if (!holds && failed == 0) {
            failed = number;
        }
    };
    const auto emptyCalls = [&owner] {
        const auto streams = owner.Streams();
        return std::all_of(streams.begin(), streams.end(), [](const auto& stream) { return !stream; })
                   ? streams.size()
                   : 0;
    };
    pollSome(context);
    check(1, emptyCalls() == 1);
    // Nothing runs again until the clock moves: no spin.
    pollSome(context);
    check(2, emptyCalls() == 1);
    timers->Advance(tcp_server::kAcceptRetry - std::chrono::milliseconds(1));
    pollSome(context);
    check(3, emptyCalls() == 1);
    for (std::size_t round = 2; round <= 4; ++round) {
        timers->Advance(std::chrono::milliseconds(tcp_server::kAcceptRetry));
        pollSome(context);
        check(static_cast<int>(2 + round), emptyCalls() == round);
    }
    // Descriptors again: the waiting peer is accepted at the next retry.
    setrlimit(RLIMIT_NOFILE, &saved);
    timers->Advance(tcp_server::kAcceptRetry);
    pollSome(context);
    const auto streams = owner.Streams();
    check(7, streams.size() == 5 && streams.back() && streams.back()->isOpen());
    check(8, countStartingWith(log.Texts(), "tcp_server: handle_accept error ") == 4);
    return failed;
}

TEST(TcpServerAcceptErrors, AreRetriedAfter200MillisecondsNotAtOnce)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        _exit(acceptWithoutDescriptors());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "check number " << WEXITSTATUS(status) << " failed";
}

}  // namespace
}  // namespace tavorin
