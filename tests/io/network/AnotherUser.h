// Another local user at a forwarding server's loopback port: a forked child
// of a root process becomes "nobody" and talks to the server. Between the
// child's system calls only: it is the child of a threaded process. The
// parent steers it over a control socket.
#pragma once

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavorin::test {

constexpr uid_t kNobody = 65534;

// In the child: becomes "nobody" for good. The real user is root, also
// while the test runs the whole process as another user.
inline bool BecomeNobody()
{
    return (::geteuid() == 0 || ::seteuid(0) == 0) && ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
           ::setuid(kNobody) == 0;
}

// A socket connected to the port on 127.0.0.1; -1 when it failed.
inline int ConnectToLoopback(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A forked child that runs `body` on its end of the control socket and
// exits with its result; it ends by itself after `seconds` at most, and the
// parent's reads of the control socket wait as long at most.
class ControlledChild {
public:
    template <class Body>
    ControlledChild(Body body, unsigned seconds)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            ::alarm(seconds);
            ::_exit(body(ends[1]));
        }
        ::close(ends[1]);
        control = ends[0];
        const timeval guard{static_cast<time_t>(seconds), 0};
        ::setsockopt(control, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    }
    // A child still waiting for a byte reads the end of the control socket.
    ~ControlledChild()
    {
        if (control >= 0) {
            ::close(control);
        }
        Finish();
    }
    ControlledChild(const ControlledChild&) = delete;
    ControlledChild& operator=(const ControlledChild&) = delete;

    bool Started() const { return child > 0 && control >= 0; }
    bool Send(char byte) { return ::write(control, &byte, 1) == 1; }
    bool Expect(char byte)
    {
        char got = 0;
        return ::read(control, &got, 1) == 1 && got == byte;
    }
    // The child's exit code; -1 when it did not exit by itself.
    int Finish()
    {
        if (child <= 0) {
            return -1;
        }
        int status = 0;
        const pid_t waited = ::waitpid(child, &status, 0);
        child = -1;
        return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t child = -1;
    int control = -1;
};

}  // namespace tavorin::test
