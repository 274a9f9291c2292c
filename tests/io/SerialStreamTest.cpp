// The serial stream on a pseudo-terminal: one read and one write in flight,
// what reaches the owner, stopping, opening and the line options.
#include <gtest/gtest.h>

#include <termios.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include "LinkTestSupport.h"
#include "PtyPeer.h"
#include "data/Strings.h"
#include "dll/SerialSettings.h"
#include "io/AsyncStream.h"
#include "support/LogCapture.h"
#include "support/ScriptedVariant.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::kHangGuard;

bool containsLineStartingWith(const std::vector<std::string>& texts, const std::string& prefix)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
}

// The owner of a stream: records every delivery, and throws once when asked.
class StreamOwner : public test::ScriptedVariant {
public:
    struct Delivery {
        Bytes bytes;
        boost::system::error_code error;
    };

    using ScriptedVariant::ScriptedVariant;

    bool HandleIncoming(const Bytes& bytes, const boost::system::error_code& error) override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            deliveries.push_back({bytes, error});
        }
        changed.notify_all();
        if (throwNext.exchange(false)) {
            throw std::runtime_error("owner failed");
        }
        return true;
    }

    Delivery Next()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, kHangGuard, [&] { return !deliveries.empty(); })) {
            ADD_FAILURE() << "nothing was delivered";
            return {};
        }
        Delivery first = std::move(deliveries.front());
        deliveries.pop_front();
        return first;
    }

    std::size_t Count() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return deliveries.size();
    }

    std::atomic<bool> throwNext{false};

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Delivery> deliveries;
};

// Re-arms the read after each block, as a link does; counts the errors
// that end reads and writes.
class ReadingOwner : public test::ScriptedVariant {
public:
    using ScriptedVariant::ScriptedVariant;

    void ReadFrom(const std::shared_ptr<AsyncStream>& stream)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        current = stream;
    }

    bool HandleIncoming(const Bytes& /*bytes*/, const boost::system::error_code& error) override
    {
        if (error) {
            ++(error == boost::asio::error::operation_aborted ? aborted : otherErrors);
            return false;
        }
        std::shared_ptr<AsyncStream> stream;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stream = current.lock();
        }
        // Throws once the stream is stopped, as the link's read does.
        return stream && stream->read(shared(), &QDPConnection::HandleIncoming, 64);
    }

    std::atomic<int> aborted{0};
    std::atomic<int> otherErrors{0};

private:
    std::mutex mutex;
    std::weak_ptr<AsyncStream> current;
};

class SerialStreamTest : public test::LinkTest {
protected:
    void TearDown() override
    {
        if (stream) {
            stream->stop();
        }
        stream.reset();
        owner.reset();
        test::LinkTest::TearDown();
    }

    SerialSettings SettingsFor(const std::string& device, std::uint32_t baudrate = 460800,
                               std::uint32_t flowControl = FLOW_CONTROL_NONE) const
    {
        SerialSettings settings;
        settings.device = utils::str2wstr(device);
        settings.baudrate = baudrate;
        settings.flowControl = static_cast<FlowControl>(flowControl);
        return settings;
    }

    void Open(std::uint32_t baudrate = 460800, std::uint32_t flowControl = FLOW_CONTROL_NONE)
    {
        stream = serial_AsyncStream::create(AsyncThread::GetIOContext(ContextType::Serial),
                                            SettingsFor(peer.SlavePath(), baudrate, flowControl));
    }

    bool Read(std::size_t length) { return stream->read(owner, &QDPConnection::HandleIncoming, length); }
    bool Write(const Bytes& bytes) { return stream->write(owner, &QDPConnection::HandleIncoming, bytes); }

    // Lets the Serial thread run its completions until the write is over.
    void WaitForWriteEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (stream->isWriting() && std::chrono::steady_clock::now() < deadline) {
            RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        }
        ASSERT_FALSE(stream->isWriting());
    }

    test::PtyPeer peer;
    std::shared_ptr<StreamOwner> owner = std::make_shared<StreamOwner>(Settings(L"owner"), Environment());
    std::shared_ptr<serial_AsyncStream> stream;
};

TEST_F(SerialStreamTest, ASecondReadLeavesThePendingOneAlone)
{
    Open();
    ASSERT_TRUE(Read(1024));
    EXPECT_TRUE(stream->isReading());
    EXPECT_FALSE(Read(16));
    peer.Write({1, 2, 3});
    const auto delivery = owner->Next();
    EXPECT_EQ(delivery.bytes, (Bytes{1, 2, 3}));
    EXPECT_FALSE(delivery.error);
    EXPECT_FALSE(stream->isReading());
}

TEST_F(SerialStreamTest, ASecondWriteIsRefusedAndItsDataNotSent)
{
    Open();
    // More than the terminal holds, so that the write stays in flight
    // until the peer reads.
    const Bytes first(1 << 20, 0x55);
    ASSERT_TRUE(Write(first));
    EXPECT_TRUE(stream->isWriting());
    EXPECT_EQ(stream->lastWritten(), 0u);
    EXPECT_FALSE(Write({0xAA, 0xAA}));
    const Bytes received = peer.Read(first.size());
    EXPECT_EQ(received, first);
    WaitForWriteEnd();
    EXPECT_EQ(stream->lastWritten(), first.size());
    EXPECT_TRUE(peer.Drain().empty());
    // A successful write is not reported.
    EXPECT_EQ(owner->Count(), 0u);
}

TEST_F(SerialStreamTest, EmptyReadsAndWritesCompleteAtOnce)
{
    Open();
    ASSERT_TRUE(Read(0));
    const auto delivery = owner->Next();
    EXPECT_TRUE(delivery.bytes.empty());
    EXPECT_FALSE(delivery.error);

    ASSERT_TRUE(Write({}));
    WaitForWriteEnd();
    EXPECT_EQ(stream->lastWritten(), 0u);
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    EXPECT_EQ(owner->Count(), 0u);
}

TEST_F(SerialStreamTest, StopAbortsThePendingReadAndRefusesMore)
{
    Open();
    ASSERT_TRUE(Read(1024));
    stream->stop();
    const auto delivery = owner->Next();
    EXPECT_EQ(delivery.error, boost::asio::error::operation_aborted);
    EXPECT_TRUE(delivery.bytes.empty());
    EXPECT_FALSE(stream->isOpen());
    EXPECT_TRUE(stream->isStopped());
    try {
        Read(1024);
        ADD_FAILURE() << "read after stop";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "TypedStream::read Connection is stopped, peer=serial");
    }
    try {
        Write({1});
        ADD_FAILURE() << "write after stop";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "TypedStream::write Connection is stopped");
    }
    test::LogCapture log(2);
    stream->stop();
    EXPECT_TRUE(stream->isStopped());
    EXPECT_FALSE(containsLineStartingWith(log.Texts(), "serial_AsyncStream:stop exception"));
}

// A long write goes on piece after piece on the Serial thread, and reads
// follow each other there, while the test thread stops the stream at
// another moment of the write each round and opens the device again at
// once: closed on the test thread, the port went from under a piece of the
// write starting on the Serial thread now and then (a crash in the reactor).
TEST_F(SerialStreamTest, StopsFromAnotherThreadWhileDataFlowsLeaveTheDeviceClosedAndFreeToOpenAgain)
{
    auto reader = std::make_shared<ReadingOwner>(Settings(L"reader"), Environment());
    test::BusyDevice device(peer);
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        const auto value = static_cast<std::uint8_t>(1 + round % 250);
        device.Expect(value);
        Open();
        reader->ReadFrom(stream);
        ASSERT_TRUE(stream->read(reader, &QDPConnection::HandleIncoming, 64));
        ASSERT_TRUE(stream->write(reader, &QDPConnection::HandleIncoming, Bytes(256 * 1024, value)));
        // The write has begun: the stop comes a little later each round.
        ASSERT_TRUE(test::eventually([&] { return device.Seen() > 0; }, kHangGuard)) << "round " << round;
        for (volatile int spin = 0; spin < round * 7 % 400; spin = spin + 1) {
        }
        stream->stop();
        EXPECT_FALSE(stream->isOpen()) << "round " << round;
        ASSERT_EQ(peer.SlaveDescriptors(), 1u) << "the port is still open, round " << round;
        // Every completion of this stream has run: none reads from the next.
        ASSERT_TRUE(test::eventually([&] { return stream.use_count() == 1; }, kHangGuard)) << "round " << round;
    }
    EXPECT_EQ(reader->otherErrors, 0) << "only our own stops end reads and writes";
    EXPECT_GT(reader->aborted, 0);
}

// The handler running on the Serial thread may be continuing a write on the
// port: the close comes after it, and the caller waits for the close.
TEST_F(SerialStreamTest, AStopFromAnotherThreadClosesThePortAfterTheSerialThreadsHandlerAndWaitsForIt)
{
    Open();
    std::promise<void> running;
    std::atomic<bool> returned{false};
    std::size_t descriptorsWhileRunning = 0;
    bool returnedWhileRunning = true;
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
        running.set_value();
        // Stopped, so that no read or write starts any more.
        EXPECT_TRUE(test::eventually([&] { return !stream->isOpen(); }, kHangGuard));
        descriptorsWhileRunning = peer.SlaveDescriptors();
        returnedWhileRunning = returned;
    });
    ASSERT_EQ(running.get_future().wait_for(kHangGuard), std::future_status::ready);
    stream->stop();
    returned = true;
    EXPECT_EQ(descriptorsWhileRunning, 2u) << "closed under the Serial thread's handler";
    EXPECT_FALSE(returnedWhileRunning) << "returned before the port was closed";
    EXPECT_EQ(peer.SlaveDescriptors(), 1u);
}

TEST_F(SerialStreamTest, AStopOnTheSerialThreadClosesThePortAtOnce)
{
    Open();
    test::LogCapture log(0);
    std::size_t descriptorsAfterStop = 0;
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
        stream->stop();
        descriptorsAfterStop = peer.SlaveDescriptors();
    });
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    EXPECT_EQ(descriptorsAfterStop, 1u);
    EXPECT_FALSE(containsLineStartingWith(log.Texts(), "serial_AsyncStream:stop: the Serial thread did not close"))
        << "waited for a close its own thread was to run";
}

// The library's tear-down stops the contexts: a link released after that
// closes its port on the releasing thread.
TEST_F(SerialStreamTest, AStopOnceTheSerialContextHasStoppedClosesThePortAtOnce)
{
    Open();
    AsyncThread::StopIOContext(ContextType::Serial);
    stream->stop();
    EXPECT_EQ(peer.SlaveDescriptors(), 1u);
}

// A Serial thread held elsewhere for long holds the caller no longer than
// the close wait, and a closed port not at all.
TEST_F(SerialStreamTest, AStopWhileTheSerialThreadIsHeldPastTheCloseWaitClosesThePortItself)
{
    Open();
    const auto usual = serial_AsyncStream::closeWait;
    serial_AsyncStream::closeWait = std::chrono::milliseconds(20);
    test::LogCapture log(0);
    {
        test::HeldContext held(AsyncThread::GetIOContext(ContextType::Serial));
        stream->stop();
        EXPECT_EQ(peer.SlaveDescriptors(), 1u);
        stream->stop();
    }
    serial_AsyncStream::closeWait = usual;
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    EXPECT_EQ(peer.SlaveDescriptors(), 1u);
    const std::string late =
        "serial_AsyncStream:stop: the Serial thread did not close " + peer.SlavePath() + " in time";
    EXPECT_EQ(test::countStartingWith(log.Texts(), late), 1u);
}

TEST_F(SerialStreamTest, AStreamWithoutSettingsIsClosed)
{
    stream = std::make_shared<serial_AsyncStream>(AsyncThread::GetIOContext(ContextType::Serial));
    EXPECT_FALSE(stream->isOpen());
    EXPECT_EQ(stream->local(), L"");
    try {
        Read(1024);
        ADD_FAILURE() << "read on a closed stream";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "TypedStream::read Connection is closed, peer=serial");
    }
    try {
        Write({1});
        ADD_FAILURE() << "write on a closed stream";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "TypedStream::write Connection is closed");
    }
    EXPECT_THROW(stream->setOptions(SettingsFor("/dev/null")), std::runtime_error);
}

TEST_F(SerialStreamTest, AnOwnerThatThrowsIsLoggedAndTheNextReadWorks)
{
    Open();
    test::LogCapture log(0);
    owner->throwNext = true;
    ASSERT_TRUE(Read(1024));
    peer.Write({7});
    EXPECT_EQ(owner->Next().bytes, (Bytes{7}));
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    ASSERT_TRUE(Read(1024));
    peer.Write({8});
    EXPECT_EQ(owner->Next().bytes, (Bytes{8}));
    const auto texts = log.Texts();
    EXPECT_TRUE(containsLineStartingWith(texts, "serial_AsyncStream:safe_callback exception: owner failed error="));
}

TEST_F(SerialStreamTest, AMissingDeviceThrowsTheSystemsMessage)
{
    test::LogCapture log(0);
    try {
        stream = serial_AsyncStream::create(AsyncThread::GetIOContext(ContextType::Serial),
                                            SettingsFor("/dev/does-not-exist"));
        ADD_FAILURE() << "opened a missing device";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No such file or directory");
    }
    EXPECT_EQ(stream, nullptr);
    const auto texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "serial_AsyncStream: open failed: No such file or directory"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "serial_AsyncStream: exception: No such file or directory"),
              texts.end());
}

TEST_F(SerialStreamTest, ARefusedBaudRateLeavesTheOtherOptionsSet)
{
    // Scramble the line first, so that the options are seen to be set.
    termios scrambled{};
    ::tcgetattr(peer.Slave(), &scrambled);
    scrambled.c_cflag = (scrambled.c_cflag & ~(CSIZE | CSTOPB)) | CS7 | CSTOPB | PARENB;
    ::tcsetattr(peer.Slave(), TCSANOW, &scrambled);
    {
        test::LogCapture log(0);
        Open(12345);
        EXPECT_TRUE(containsLineStartingWith(log.Texts(), "setting baud_rate: "));
    }
    termios line{};
    ASSERT_EQ(::tcgetattr(peer.Slave(), &line), 0);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(line.c_cflag & PARENB, 0u);
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
    ASSERT_TRUE(Read(1024));
    peer.Write({0x42});
    EXPECT_EQ(owner->Next().bytes, (Bytes{0x42}));
}

class SerialFlowControlTest : public SerialStreamTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(SerialFlowControlTest, NonZeroMeansHardware)
{
    Open(460800, GetParam());
    termios line{};
    ASSERT_EQ(::tcgetattr(peer.Slave(), &line), 0);
    EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, GetParam() != 0);
    EXPECT_EQ(stream->peer(), L"serial");
    EXPECT_EQ(stream->local(), utils::str2wstr(peer.SlavePath()));
}

INSTANTIATE_TEST_SUITE_P(SerialStream, SerialFlowControlTest, ::testing::Values(0u, 1u, 2u));

}  // namespace
}  // namespace tavorin
