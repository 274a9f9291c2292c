// Another local user's flood of loopback connections to a forwarding server:
// a forked child of a root process becomes "nobody", opens the connections
// and holds them open (so that the kernel's socket tables grow), then reads
// the server's refusal from each. Between the child's system calls only:
// it is the child of a threaded process.
#pragma once

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    kFloodNoSocket = 11,
    kFloodNoConnect = 12,
    kFloodNoControl = 13,
    kFloodWrongReply = 14,
};

// The child's part; the result is its exit code.
inline int FloodAsAnotherUser(unsigned short port, int control)
{
    ::alarm(kFloodSecondsAtMost);
    const rlimit files{kFloodConnections + 64, kFloodConnections + 64};
    ::setrlimit(RLIMIT_NOFILE, &files);
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        return kFloodNoUser;
    }
    static int sockets[kFloodConnections];
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int index = 0; index < kFloodConnections; ++index) {
        if (index == kFloodConnections / 2) {
            char go = 0;
            if (::write(control, &kFloodHalfway, 1) != 1 || ::read(control, &go, 1) != 1) {
                return kFloodNoControl;
            }
        }
        sockets[index] = ::socket(AF_INET, SOCK_STREAM, 0);
        if (sockets[index] < 0) {
            return kFloodNoSocket;
        }
        if (::connect(sockets[index], reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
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
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            ::_exit(FloodAsAnotherUser(port, ends[1]));
        }
        ::close(ends[1]);
        control = ends[0];
        const timeval guard{kFloodSecondsAtMost, 0};
        ::setsockopt(control, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    }
    ~LoopbackFlood()
    {
        if (control >= 0) {
            ::close(control);
        }
        if (child > 0) {
            Finish();
        }
    }
    LoopbackFlood(const LoopbackFlood&) = delete;
    LoopbackFlood& operator=(const LoopbackFlood&) = delete;

    bool Started() const { return child > 0 && control >= 0; }
    // Half the connections are open and held.
    bool WaitHalfway() { return Expect(kFloodHalfway); }
    bool Continue() { return ::write(control, &kFloodHalfway, 1) == 1; }
    // Every connection was refused with the line and closed.
    bool WaitDone() { return Expect(kFloodDone); }
    // The child's exit code; -1 when it did not exit by itself.
    int Finish()
    {
        int status = 0;
        const pid_t waited = ::waitpid(child, &status, 0);
        child = -1;
        return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    bool Expect(char event)
    {
        char got = 0;
        return ::read(control, &got, 1) == 1 && got == event;
    }

    pid_t child = -1;
    int control = -1;
};

}  // namespace tavorin::test
