#include "support/FreePort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>

namespace tavorin::test {

namespace {

constexpr unsigned kFirstUnprivileged = 1024;
constexpr unsigned kLastPort = 65535;

// The unprivileged ports not in the ephemeral range, counted from the
// lowest.
class OutsideEphemeral {
public:
    OutsideEphemeral()
    {
        unsigned first = 0;
        unsigned last = 0;
        if (std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> first >> last && first <= last) {
            low = first;
            high = last;
        }
        below = low > kFirstUnprivileged ? low - kFirstUnprivileged : 0;
        above = high < kLastPort ? kLastPort - high : 0;
        if (below + above == 0) {
            // Every port is ephemeral: claims still keep test processes apart.
            below = kLastPort + 1 - kFirstUnprivileged;
        }
    }
    unsigned Count() const { return below + above; }
    unsigned short operator[](unsigned index) const
    {
        return static_cast<unsigned short>(index < below ? kFirstUnprivileged + index : high + 1 + (index - below));
    }

private:
    unsigned low = 32768;  // the kernel's default range
    unsigned high = 60999;
    unsigned below = 0;
    unsigned above = 0;
};

// A socket bound to `port` on the any-address of `family` without address
// reuse: it fails while a socket of that type holds the port on any address
// in any state, TIME_WAIT included. -1 when it fails; `absent` says the host
// lacks the family.
int BindEveryAddress(int family, int type, unsigned short port, bool& absent)
{
    absent = false;
    const int socket = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        absent = errno == EAFNOSUPPORT;
        return -1;
    }
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    sockaddr* address = reinterpret_cast<sockaddr*>(&v4);
    socklen_t length = sizeof v4;
    if (family == AF_INET) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
    } else {
        const int only = 1;
        ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_addr = in6addr_any;
        address = reinterpret_cast<sockaddr*>(&v6);
        length = sizeof v6;
    }
    if (::bind(socket, address, length) != 0) {
        absent = errno == EADDRNOTAVAIL;
        ::close(socket);
        return -1;
    }
    return socket;
}

bool TcpFree(unsigned short port)
{
    for (const int family : {AF_INET, AF_INET6}) {
        bool absent = false;
        const int probe = BindEveryAddress(family, SOCK_STREAM, port, absent);
        if (probe < 0 && !absent) {
            return false;
        }
        if (probe >= 0) {
            ::close(probe);
        }
    }
    return true;
}

}  // namespace

unsigned short FreePort()
{
    static const OutsideEphemeral ports;
    // Processes start their search at different places, so they seldom meet.
    static std::atomic<unsigned> next{std::random_device()()};
    for (unsigned tried = 0; tried < ports.Count(); ++tried) {
        const unsigned short port = ports[next++ % ports.Count()];
        // The claim: a UDP socket on the same number, never closed. Other
        // callers fail to bind it and pass on; TCP does not see it.
        bool absent = false;
        const int claim = BindEveryAddress(AF_INET, SOCK_DGRAM, port, absent);
        if (claim < 0) {
            continue;
        }
        if (TcpFree(port)) {
            return port;
        }
        ::close(claim);
    }
    ADD_FAILURE() << "no free TCP port outside the ephemeral range";
    return 0;
}

}  // namespace tavorin::test
