/*
 * Carries the simulated node's bytes over three kinds of channel. PtyTransport uses a
 * pseudo-terminal, with a reader thread that Stop wakes through a pipe. ExternalTransport works
 * within the process: SinkWriter takes the link's bytes in, and answers go back either through a
 * queue and a push thread or directly on the writer's thread. PayloadTransport hands whole
 * payloads straight to its sink. Start sets the sink for incoming bytes; where a mutex guards it,
 * the sink is copied out and called after the lock is released.
 */
#include "sim/SimTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "dll/DebugLog.h"

namespace tavorin::sim {

namespace {

// How long a write waits for a link that does not read: 2 s.
constexpr int kWriteStallPolls = 20;
// Twenty polls of this length make up the 2 s.
constexpr int kWriteStallPollMs = 100;

bool PointsAt(const std::string& link, const std::string& target)
{
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the length. A missing path or
    // one that is no symlink gives -1 and so false.
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    return length > 0 && std::string(buffer, static_cast<std::size_t>(length)) == target;
}

// Reads errno, so call it before anything else can change it.
std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PtyTransport::PtyTransport(const std::string& linkPath) : linkPath_(linkPath)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw SystemError("pipe");
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    // The destructor does not run when a constructor throws, so the pipe ends are closed here.
    try {
        Open();
    } catch (...) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
        throw;
    }
}

PtyTransport::~PtyTransport()
{
    // The reader must be joined before the descriptors it polls are closed.
    Stop();
    CloseTerminal();
    // Another terminal may have taken over the link since; then it stays.
    if (!linkPath_.empty() && PointsAt(linkPath_, slavePath_)) {
        ::unlink(linkPath_.c_str());
    }
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

// Overwrites master_ and slave_ without closing them, so a caller with a terminal open must save
// the old pair first, as Replug does. The master is non-blocking so that Write sees EAGAIN and can
// count stalls. The slave stays open here too, because on Linux a master reports a hang-up once
// its slave is closed everywhere.
void PtyTransport::Open()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw SystemError("openpty");
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Bytes must pass unchanged: no echo, no line discipline.
    termios mode{};
    ::tcgetattr(slave_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave_, TCSANOW, &mode);
    slavePath_ = name;
    if (!linkPath_.empty()) {
        // Only a link of ours is replaced: never a file that happens to be there.
        struct stat existing {};
        if (::lstat(linkPath_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
            CloseTerminal();
            throw std::runtime_error(linkPath_ + " exists and is no symlink");
        }
        // symlink cannot replace an existing name, so the link is made beside it and renamed over
        // it; the path then shows either the old target or the new one.
        const std::string staging = linkPath_ + ".new";
        ::unlink(staging.c_str());
        if (::symlink(slavePath_.c_str(), staging.c_str()) != 0 || ::rename(staging.c_str(), linkPath_.c_str()) != 0) {
            throw SystemError("symlink " + linkPath_);
        }
    }
}

void PtyTransport::CloseTerminal()
{
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
}

std::string PtyTransport::LinkPath() const { return linkPath_.empty() ? slavePath_ : linkPath_; }

void PtyTransport::Replug()
{
    ByteSink received = received_;
    Stop();
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        // The new terminal is opened first, so that it gets another name.
        const int oldMaster = master_;
        const int oldSlave = slave_;
        Open();
        ::close(oldMaster);
        ::close(oldSlave);
    }
    // Stop leaves received_ set, so this starts a reader even if the transport had been stopped
    // before the replug.
    if (received) {
        Start(received);
    }
}

void PtyTransport::Unplug()
{
    // The reader goes first, as it uses master_ without the mutex. Afterwards master_ is -1 and
    // Write drops its bytes.
    Stop();
    std::lock_guard<std::mutex> lock(writeMutex_);
    CloseTerminal();
    if (!linkPath_.empty()) {
        ::unlink(linkPath_.c_str());
    }
}

void PtyTransport::Plug()
{
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (master_ < 0) {
            Open();
        }
    }
    // A joinable reader is already running, so a second Plug changes nothing.
    if (received_ && !reader_.joinable()) {
        Start(received_);
    }
}

// Needs the previous reader joined: assigning over a joinable std::thread terminates the program.
void PtyTransport::Start(ByteSink received)
{
    received_ = std::move(received);
    running_ = true;
    reader_ = std::thread([this] { ReadLoop(); });
}

// Not to be called from the sink, which runs on the very thread joined here.
void PtyTransport::Stop()
{
    if (!reader_.joinable()) {
        return;
    }
    running_ = false;
    const char wake = 1;
    // The reader polls without a timeout, so clearing running_ alone would not be noticed on a
    // quiet line.
    if (::write(wakeWrite_, &wake, 1) != 1) {
        TAVORIN_LOG(0, "simulated terminal: cannot wake its reader");
    }
    reader_.join();
    char drained[16];
    // Takes the wake byte out again, or the next reader would end at once. The pipe blocks when
    // empty, so a short read ends the loop: one byte means one pass.
    while (::read(wakeRead_, drained, sizeof drained) == static_cast<ssize_t>(sizeof drained)) {
    }
}

void PtyTransport::ReadLoop()
{
    std::vector<std::uint8_t> chunk(4096);
    while (running_) {
        pollfd watched[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (watched[1].revents != 0) {
            break;
        }
        if ((watched[0].revents & POLLIN) == 0) {
            continue;
        }
        // Set before the read: until the device is done with them, the
        // bytes are on the line or being handed over.
        handing_ = true;
        const ssize_t got = ::read(master_, chunk.data(), chunk.size());
        if (got > 0) {
            received_(std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + got));
            traffic_ += static_cast<std::uint64_t>(got);
        }
        handing_ = false;
    }
}

bool PtyTransport::Settled()
{
    // A poll, not FIONREAD: the terminal moves written bytes to the other
    // side later, and only a poll that finds nothing waits for that move.
    const auto queued = [](int fd) {
        pollfd watched{fd, POLLIN, 0};
        return fd >= 0 && ::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) != 0;
    };
    // Waits for a Write in progress, so bytes it has yet to put on the line are not missed.
    std::lock_guard<std::mutex> lock(writeMutex_);
    // The link's bytes first: once they are read, handing_ covers them.
    return !queued(master_) && !handing_ && !queued(slave_);
}

void PtyTransport::Write(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(writeMutex_);
    std::size_t done = 0;
    int stalls = 0;
    // Clearing writing_ ends even a stalled write at its next pass, after at most one poll.
    while (done < bytes.size() && master_ >= 0 && writing_) {
        const ssize_t wrote = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
            traffic_ += static_cast<std::uint64_t>(wrote);
            // Progress resets the count, so the limit is on time without a byte taken, not on the
            // whole write.
            stalls = 0;
            continue;
        }
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0 && errno != EAGAIN) {
            TAVORIN_LOG(0, "simulated terminal: write failed: " << std::strerror(errno));
            return;
        }
        // Told once per stall. The callback runs with writeMutex_ held, so it must not call Write,
        // Settled, Plug or Unplug.
        if (stalls == 0 && stallNotice_) {
            stallNotice_();
        }
        // A link that stops reading must not hold the device forever.
        if (++stalls > kWriteStallPolls) {
            TAVORIN_LOG(0, "simulated terminal: nobody reads, " << bytes.size() - done << " bytes dropped");
            return;
        }
        pollfd watched{master_, POLLOUT, 0};
        ::poll(&watched, 1, kWriteStallPollMs);
    }
}

// Shared between the transport and the link, so it holds the sink and the owner under a mutex of
// its own.
class ExternalTransport::SinkWriter final : public ExternalConnWriter {
public:
    void Write(const std::vector<std::uint8_t>& bytes) override
    {
        ByteSink sink;
        ExternalTransport* transport = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            sink = received;
            transport = owner;
        }
        if (!sink) {
            return;
        }
        // The destructor clears the owner before the sink; a write falling between the two still
        // reaches the sink, without the transport.
        if (transport == nullptr) {
            sink(bytes);
            return;
        }
        transport->AnswerWrite(sink, bytes);
    }

    std::mutex mutex;
    ByteSink received;
    // Cleared when the transport goes; the link may keep the writer longer.
    ExternalTransport* owner = nullptr;
};

namespace {

// The answers a writer's call collects on its thread, to push them itself.
struct AnswerCollector {
    const void* transport = nullptr;
    std::vector<std::vector<std::uint8_t>>* answers = nullptr;
};
// Set only while AnswerWrite runs the sink on this thread; that is how Write tells an answer to
// collect from one to queue.
thread_local AnswerCollector* collecting = nullptr;

}  // namespace

ExternalTransport::ExternalTransport(bool holdForReader)
    : writer_(std::make_shared<SinkWriter>()), holdForReader_(holdForReader)
{
    writer_->owner = this;
    pusher_ = std::thread([this] { PushLoop(); });
}

ExternalTransport::~ExternalTransport()
{
    {
        std::lock_guard<std::mutex> lock(writer_->mutex);
        // Cleared under the writer's mutex, so later writes no longer find this transport.
        writer_->owner = nullptr;
    }
    Stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // PushLoop tests this before the queue, so answers still waiting are dropped.
        stopping_ = true;
    }
    changed_.notify_all();
    pusher_.join();
}

std::shared_ptr<ExternalConnWriter> ExternalTransport::Writer() const { return writer_; }

void ExternalTransport::SetReader(const std::shared_ptr<ExternalConnReader>& reader)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reader_ = reader;
        released_ = reader == nullptr;
    }
    // PushLoop and Flush both test Held in their waits, so both are woken to test it again.
    changed_.notify_all();
}

void ExternalTransport::Start(ByteSink received)
{
    std::lock_guard<std::mutex> lock(writer_->mutex);
    writer_->received = std::move(received);
}

void ExternalTransport::Stop()
{
    std::lock_guard<std::mutex> lock(writer_->mutex);
    writer_->received = nullptr;
}

void ExternalTransport::SetDown(std::function<bool()> down)
{
    std::lock_guard<std::mutex> lock(mutex_);
    down_ = std::move(down);
}

void ExternalTransport::AnswerWrite(const ByteSink& sink, const std::vector<std::uint8_t>& bytes)
{
    // Copied so that the callback runs without mutex_ held.
    std::function<bool()> down;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        down = down_;
    }
    // Thrown to the writer before the sink sees any byte.
    if (down && down()) {
        throw std::runtime_error("channel down");
    }
    const Answering answering = answering_;
    if (answering == Answering::Queued) {
        sink(bytes);
        return;
    }
    // On the push thread, as when a reader writes from within Receive, Flush would wait forever:
    // pushing_ stays true until that very call returns. Such a write falls through to collecting.
    if (answering == Answering::AwaitPush && std::this_thread::get_id() != pusher_.get_id()) {
        sink(bytes);
        Flush();
        return;
    }
    std::vector<std::vector<std::uint8_t>> answers;
    AnswerCollector mine{this, &answers};
    // Saved and put back because these calls can nest, for instance when a sink leads to a write
    // on another transport.
    AnswerCollector* const outer = collecting;
    collecting = &mine;
    sink(bytes);
    collecting = outer;
    std::shared_ptr<ExternalConnReader> reader;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reader = reader_;
    }
    // Handed over in order on the writer's thread, after collecting is restored, so a reader may
    // write again from Receive.
    for (const auto& answer : answers) {
        if (reader) {
            reader->Receive(answer);
        }
    }
}

void ExternalTransport::Write(const std::vector<std::uint8_t>& bytes)
{
    // The transport is compared too, since a sink may write to a different one; answers from other
    // threads take the queue.
    if (collecting != nullptr && collecting->transport == this) {
        collecting->answers->push_back(bytes);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(bytes);
    }
    changed_.notify_all();
}

void ExternalTransport::Flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // An answer being pushed has already left the queue, so pushing_ has to be checked as well.
    changed_.wait(lock, [this] { return (queue_.empty() || Held()) && !pushing_; });
}

void ExternalTransport::PushLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (!queue_.empty() && !Held()); });
        if (stopping_) {
            return;
        }
        auto bytes = std::move(queue_.front());
        queue_.pop_front();
        // The shared pointer keeps the reader alive through Receive, even if SetReader replaces it
        // meanwhile.
        auto reader = reader_;
        pushing_ = true;
        lock.unlock();
        if (reader) {
            reader->Receive(bytes);
        } else {
            TAVORIN_LOG(1, "simulated external channel: no reader, " << bytes.size() << " bytes dropped");
        }
        lock.lock();
        pushing_ = false;
        // Wakes a Flush waiting for this push to end.
        changed_.notify_all();
    }
}

// Runs the sink on the caller's thread; with none set the payload is dropped. A call that has
// copied the sink may still run it after Stop returns.
void PayloadTransport::Deliver(const std::vector<std::uint8_t>& payload)
{
    ByteSink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sink = received_;
    }
    if (sink) {
        sink(payload);
    }
}

void PayloadTransport::Start(ByteSink received)
{
    std::lock_guard<std::mutex> lock(mutex_);
    received_ = std::move(received);
}

void PayloadTransport::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    received_ = nullptr;
}

}  // namespace tavorin::sim
