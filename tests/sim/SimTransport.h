// The carriers between the simulated device and the link under test, behind
// one seam: a pseudo-terminal, the external byte channel, or bare payloads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dll/ExternalConnSettings.h"

namespace tavorin::sim {

using ByteSink = std::function<void(const std::vector<std::uint8_t>&)>;

class SimTransport {
public:
    virtual ~SimTransport() = default;
    // Bytes from the link reach `received`, on the transport's own thread or
    // on the link's writing thread.
    virtual void Start(ByteSink received) = 0;
    virtual void Write(const std::vector<std::uint8_t>& bytes) = 0;
    virtual void Stop() = 0;
    // False for carriers that take whole payloads without the serial frame.
    virtual bool Framed() const { return true; }
    // A rebooting device vanishes from its line and comes back; carriers
    // without a line of their own stay.
    virtual void Unplug() {}
    virtual void Plug() {}
};

// The sim owns the master side; the link opens SlavePath() or the symlink.
class PtyTransport final : public SimTransport {
public:
    // An empty link path makes no symlink. Throws std::runtime_error when the
    // terminal or the link cannot be made.
    explicit PtyTransport(const std::string& linkPath = {});
    ~PtyTransport() override;

    const std::string& SlavePath() const { return slavePath_; }
    // The path the link should open: the symlink when there is one.
    std::string LinkPath() const;
    // Points the symlink at a new terminal, as a replugged device would
    // appear; the old one is closed so that the link sees it vanish.
    void Replug();
    // Closes the terminal and removes the symlink; Plug makes a new one at
    // the same path.
    void Unplug() override;
    void Plug() override;

    // Called from a write that finds the terminal full, before it waits for
    // the link to read; set before Start.
    void OnStall(std::function<void()> notice) { stallNotice_ = std::move(notice); }
    // Writes drop their bytes from now on, a waiting one within a poll
    // period: a device thread stuck on a link that never reads must not
    // keep the program from ending.
    void StopWriting() { writing_ = false; }

    // Whether nothing is on the line either way and the device is done with
    // every byte it read (its answers written).
    bool Settled();
    // Bytes handed to the device plus bytes it wrote: a change tells of
    // traffic between two looks.
    std::uint64_t Traffic() const { return traffic_; }

    void Start(ByteSink received) override;
    void Write(const std::vector<std::uint8_t>& bytes) override;
    void Stop() override;

private:
    void Open();
    void CloseTerminal();
    void ReadLoop();

    std::string linkPath_;
    std::string slavePath_;
    int master_ = -1;
    // Held open so that the master never reads a hang-up between link opens.
    int slave_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::mutex writeMutex_;
    ByteSink received_;
    std::thread reader_;
    std::atomic<bool> running_{false};
    std::atomic<bool> writing_{true};
    std::atomic<bool> handing_{false};
    std::atomic<std::uint64_t> traffic_{0};
    std::function<void()> stallNotice_;
};

// The sim is the program's writer; what it sends is pushed into the link's
// reader from the transport's own thread, in order.
class ExternalTransport final : public SimTransport {
public:
    // How the writer hands over the device's answers to what it is given.
    enum class Answering {
        // Queued for the transport's thread; Write returns at once.
        Queued,
        // Pushed into the reader from inside Write, on the writing thread.
        Inline,
        // Queued for the transport's thread, and Write waits until they were
        // pushed (on the transport's thread itself it pushes them inline).
        AwaitPush,
    };

    // `holdForReader`: bytes written before the first reader wait for it.
    explicit ExternalTransport(bool holdForReader = false);
    ~ExternalTransport() override;

    // Set before the link writes.
    void SetAnswering(Answering answering) { answering_ = answering; }
    // While `down` says so, the writer throws "channel down" and the device
    // gets nothing, as the program's channel does when it fails.
    void SetDown(std::function<bool()> down);

    // The writer to hand to the link's external settings.
    std::shared_ptr<ExternalConnWriter> Writer() const;
    // A channel made to hold keeps what is written before the first reader
    // for it: the link asks as soon as it opens, before its opener can hand
    // the reader over. After the reader is taken away (null), bytes are
    // dropped; without a reader, a channel not made to hold drops them too.
    void SetReader(const std::shared_ptr<ExternalConnReader>& reader);

    void Start(ByteSink received) override;
    void Write(const std::vector<std::uint8_t>& bytes) override;
    void Stop() override;
    // Blocks until everything written so far has reached the reader.
    void Flush();

private:
    class SinkWriter;
    // The writer's call, answered as `answering_` says.
    void AnswerWrite(const ByteSink& sink, const std::vector<std::uint8_t>& bytes);
    void PushLoop();
    // Whether written bytes wait for a first reader.
    bool Held() const { return holdForReader_ && reader_ == nullptr && !released_; }

    std::shared_ptr<SinkWriter> writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    std::shared_ptr<ExternalConnReader> reader_;
    std::function<bool()> down_;
    bool released_ = false;
    const bool holdForReader_;
    bool pushing_ = false;
    bool stopping_ = false;
    std::atomic<Answering> answering_{Answering::Queued};
    std::thread pusher_;
};

// Whole payloads without the serial frame, for carriers that frame them
// themselves.
class PayloadTransport final : public SimTransport {
public:
    explicit PayloadTransport(ByteSink toLink) : toLink_(std::move(toLink)) {}

    // A payload from the link.
    void Deliver(const std::vector<std::uint8_t>& payload);

    void Start(ByteSink received) override;
    void Write(const std::vector<std::uint8_t>& bytes) override { toLink_(bytes); }
    void Stop() override;
    bool Framed() const override { return false; }

private:
    ByteSink toLink_;
    std::mutex mutex_;
    ByteSink received_;
};

}  // namespace tavorin::sim
