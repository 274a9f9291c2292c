// Another local user's flood of loopback connections to a forwarding server:
// the child (AnotherUser.h) opens the connections and holds them open (so
// that the kernel's socket tables grow), then reads the server's refusal
// from each.
#pragma once

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "AnotherUser.h"

namespace tavorin::test {

constexpr int kFloodConnections = 3000;
// Bounds the child whatever the server does.
constexpr unsigned kFloodSecondsAtMost = 60;

// What the child writes to its control socket: after `halfway`
// connections (then it waits for any byte back), and at the end.
constexpr char kFloodHalfway = 'h';
constexpr char kFloodDone = 'd';

enum FloodExit {
    kFloodOk = 0,
    kFloodNoUser = 10,
    kFloodNoConnect = 12,
    kFloodNoControl = 13,
    kFloodWrongReply = 14,
};

// The child's part; the result is its exit code.
inline int FloodAsAnotherUser(unsigned short port, int control)
{
    const rlimit files{kFloodConnections + 64, kFloodConnections + 64};
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (!BecomeNobody()) {
        return kFloodNoUser;
    }
    static int sockets[kFloodConnections];
    for (int index = 0; index < kFloodConnections; ++index) {
        if (index == kFloodConnections / 2) {
            char go = 0;
            if (::write(control, &kFloodHalfway, 1) != 1 || ::read(control, &go, 1) != 1) {
                return kFloodNoControl;
            }
        }
        if ((sockets[index] = ConnectToLoopback(port)) < 0) {
            return kFloodNoConnect;
        }
    }
    const char expected[] = "Refused: this program serves only the user who runs it\n";
    for (const int socket : sockets) {
        char got[sizeof expected + 16];
        std::size_t size = 0;
        for (;;) {
            const ssize_t read = ::read(socket, got + size, sizeof got - size);
            if (read == 0 || (read < 0 && errno == ECONNRESET)) {
                break;
            }
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read < 0 || (size += static_cast<std::size_t>(read)) == sizeof got) {
                return kFloodWrongReply;
            }
        }
        if (size != sizeof expected - 1 || std::memcmp(got, expected, size) != 0) {
            return kFloodWrongReply;
        }
    }
    return ::write(control, &kFloodDone, 1) == 1 ? kFloodOk : kFloodNoControl;
}

// The parent's end of a running flood.
class LoopbackFlood {
public:
    // Starts the child; Started() is false when fork or the control socket
    // failed.
    explicit LoopbackFlood(unsigned short port)
        : child([port](int control) { return FloodAsAnotherUser(port, control); }, kFloodSecondsAtMost)
    {
    }

    bool Started() const { return child.Started(); }
    // Half the connections are open and held.
    bool WaitHalfway() { return child.Expect(kFloodHalfway); }
    bool Continue() { return child.Send(kFloodHalfway); }
    // Every connection was refused with the line and closed.
    bool WaitDone() { return child.Expect(kFloodDone); }
    // The child's exit code; -1 when it did not exit by itself.
    int Finish() { return child.Finish(); }

private:
    ControlledChild child;
};

}  // namespace tavorin::test
