// The far end of a serial device in a test: a pseudo-terminal whose master
// side the test reads and writes, and whose slave path a stream or a link
// opens. Closing the master is unplugging the device. A busy device keeps
// data flowing both ways on a thread of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tavorin::test {

class PtyPeer {
public:
    // Only guards against a hang; no test depends on it elapsing.
    static constexpr auto kPatience = std::chrono::seconds(10);

    PtyPeer()
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        termios mode{};
        ::tcgetattr(slave_, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(slave_, TCSANOW, &mode);
        slavePath_ = name;
    }
    ~PtyPeer()
    {
        CloseMaster();
        if (slave_ >= 0) {
            ::close(slave_);
        }
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    // Our own descriptor of the slave side, kept open so that the master
    // never reads a hang-up while the link is between openings.
    int Slave() const { return slave_; }
    int Master() const { return master_; }
    // This process's descriptors on the slave side, our own included: 1
    // once every port opened on it is closed.
    std::size_t SlaveDescriptors() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            count += std::filesystem::read_symlink(entry.path(), error) == slavePath_ ? 1 : 0;
        }
        return count;
    }

    void Write(const std::vector<std::uint8_t>& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) {
                throw std::runtime_error("writing to the terminal failed");
            }
            done += static_cast<std::size_t>(wrote);
        }
    }

    // Reads until `count` bytes came; fewer only when the patience ran out.
    std::vector<std::uint8_t> Read(std::size_t count) const
    {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd watched{master_, POLLIN, 0};
            if (::poll(&watched, 1, 50) <= 0) {
                continue;
            }
            std::uint8_t chunk[4096];
            const std::size_t wanted = std::min(sizeof chunk, count - bytes.size());
            const ssize_t got = ::read(master_, chunk, wanted);
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    // What has arrived so far, without waiting.
    std::vector<std::uint8_t> Drain() const { return ReadUntilQuiet(std::chrono::milliseconds(0)); }

    // Reads until nothing more arrives for `quiet`.
    std::vector<std::uint8_t> ReadUntilQuiet(std::chrono::milliseconds quiet) const
    {
        std::vector<std::uint8_t> bytes;
        for (;;) {
            pollfd watched{master_, POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(quiet.count())) <= 0) {
                return bytes;
            }
            std::uint8_t chunk[4096];
            const ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got <= 0) {
                return bytes;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }

    void CloseMaster()
    {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// The device busy on a thread of its own: reads what the port writes in
// small pieces, so that a long write goes on piece after piece, and answers
// each piece with a byte, so that reads complete all along.
class BusyDevice {
public:
    explicit BusyDevice(const PtyPeer& peer) : master(peer.Master()), flags(::fcntl(master, F_GETFL))
    {
        // An answer nobody reads waits in the terminal rather than here.
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
        thread = std::thread([this] { run(); });
    }
    ~BusyDevice()
    {
        done = true;
        thread.join();
        ::fcntl(master, F_SETFL, flags);
    }
    BusyDevice(const BusyDevice&) = delete;
    BusyDevice& operator=(const BusyDevice&) = delete;

    // Counts from now on the bytes of this value only.
    void Expect(std::uint8_t value)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        expected = value;
        seen = 0;
    }
    int Seen() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

private:
    void run()
    {
        const std::uint8_t answer = 0x5A;
        while (!done) {
            pollfd watched{master, POLLIN, 0};
            if (::poll(&watched, 1, 10) <= 0) {
                continue;
            }
            std::uint8_t piece[256];
            const ssize_t got = ::read(master, piece, sizeof piece);
            if (got <= 0) {
                continue;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                seen += static_cast<int>(std::count(piece, piece + got, expected));
            }
            [[maybe_unused]] const ssize_t wrote = ::write(master, &answer, 1);
        }
    }

    const int master;
    const int flags;
    std::atomic<bool> done{false};
    mutable std::mutex mutex;
    std::uint8_t expected = 0;
    int seen = 0;
    std::thread thread;
};

}  // namespace tavorin::test
