// A peer that reads everything, on loopback, while the program pauses its
// Network thread: the stream of a 40-node set-up (20 000 status lines a
// second), the thread held for 250 ms every 5 s over 40 s, and a peer beside
// it that never reads.
//
// The clock is the line count: a second is 20 000 lines. A pause is the
// Network thread held in a handler while 250 ms of lines are sent, then
// released. Between pauses the lines go out as fast as the reader takes
// them, at most 50 ms of them ahead of it; those 4.75 s of the stream are cut
// to 0.75 s (15 000 lines), all the reader needs to catch up, so that the
// eight pauses take a few seconds.
//
// Beside it, seventeen peers through one such pause of a second: sixteen
// that read and one that never does.
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ForwardingSupport.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::LogCapture;
using test::Peer;

constexpr std::size_t kLinesPerSecond = 20000;
constexpr std::size_t kPauses = 8;
constexpr std::size_t kPauseLines = kLinesPerSecond / 4;
constexpr std::size_t kPauseEvery = kPauseLines + kLinesPerSecond * 3 / 4;
constexpr std::size_t kLines = kPauses * kPauseEvery;
constexpr std::size_t kAheadAtMost = kLinesPerSecond / 20;
const std::string kLineHead = "node:state=open,feedback=";
const std::string kEndLine = "end:state=closed,feedback=\n";

// Status lines of 80 to 100 bytes.
std::wstring statusFeedback(std::size_t number)
{
    return std::to_wstring(number) + L"," + std::wstring(number % 21 + 50, L's');
}

std::string lineOf(std::size_t number) { return kLineHead + utils::wstr2str(statusFeedback(number)) + "\n"; }

// The reader's account of the lines, matched against the lines sent.
struct Account {
    std::size_t next = 0;     // the number of the line expected next
    std::size_t whole = 0;    // lines that came whole and in order
    std::size_t lost = 0;     // lines skipped over
    std::size_t gaps = 0;     // runs of them
    std::size_t foreign = 0;  // lines never sent as they came: cut ones
    bool ended = false;

    void Take(const std::string& line)
    {
        if (line == kEndLine) {
            ended = true;
            return;
        }
        if (line == lineOf(next)) {
            ++next;
            ++whole;
            return;
        }
        const std::size_t number =
            line.rfind(kLineHead, 0) == 0 ? std::strtoull(line.c_str() + kLineHead.size(), nullptr, 10) : 0;
        if (number <= next || line != lineOf(number)) {
            ++foreign;
            return;
        }
        lost += number - next;
        ++gaps;
        next = number + 1;
        ++whole;
    }
};

class ReaderThroughStallsTest : public test::ForwardingTest {
protected:
    // Reads R to the end line, publishing its account as it goes.
    void Read()
    {
        std::string carried;
        for (bool ended = false; !ended;) {
            const std::string bytes = r->ReadSome();
            if (bytes.empty()) {
                break;
            }
            carried += bytes;
            std::size_t start = 0;
            const std::lock_guard<std::mutex> lock(accountMutex);
            for (std::size_t feed = carried.find('\n'); feed != std::string::npos;
                 feed = carried.find('\n', start)) {
                account.Take(carried.substr(start, feed + 1 - start));
                start = feed + 1;
            }
            carried.erase(0, start);
            ended = account.ended;
            progressed.notify_all();
        }
        const std::lock_guard<std::mutex> lock(accountMutex);
        readerDone = true;
        progressed.notify_all();
    }

    void Send(std::size_t number) { endpoint->StatusUpdate(L"node", true, statusFeedback(number)); }

    // False, failing the test, when the reader stopped.
    bool WaitForReader(std::size_t sent)
    {
        std::unique_lock<std::mutex> lock(accountMutex);
        if (progressed.wait_for(lock, test::kHangGuard,
                                [&] { return readerDone || account.next + kAheadAtMost >= sent; }) &&
            !readerDone) {
            return true;
        }
        ADD_FAILURE() << "the reader stopped at line " << account.next << " of " << sent << " sent";
        return false;
    }

    const unsigned short port = test::FreePort();
    std::shared_ptr<SocketConnection> endpoint;
    std::unique_ptr<Peer> r;
    std::mutex accountMutex;
    std::condition_variable progressed;
    Account account;
    bool readerDone = false;
};

TEST_F(ReaderThroughStallsTest, AReaderGetsEveryLineThroughPausesOfTheNetworkThread)
{
    endpoint = Server(port);
    r = std::make_unique<Peer>(port);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    Peer neverReads(port, 4096);
    ASSERT_TRUE(HasPeer(*endpoint, 1));
    ASSERT_TRUE(SlowSending(*endpoint, 1));
    // The program's default level.
    LogCapture log(-2);
    std::thread reader([this] { Read(); });
    bool going = true;
    for (std::size_t number = 0; going && number < kLines;) {
        const std::size_t pauseAt = (number / kPauseEvery + 1) * kPauseEvery - kPauseLines;
        for (; going && number < pauseAt; ++number) {
            Send(number);
            if (number % 100 == 99) {
                going = WaitForReader(number + 1);
            }
        }
        test::HeldContext held(test::Network());
        for (const std::size_t end = number + kPauseLines; number < end; ++number) {
            Send(number);
        }
    }
    endpoint->StatusUpdate(L"end", false, L"");
    reader.join();
    const std::size_t pendingOfTheOther = endpoint->PendingBytes(1);
    const auto texts = log.Texts();
    EXPECT_TRUE(account.ended && account.whole == kLines && account.foreign == 0)
        << "sent " << kLines << " lines; received " << account.whole << " whole and in order, lost "
        << account.lost << " in " << account.gaps << " gaps, " << account.foreign << " cut";
    EXPECT_LE(pendingOfTheOther, SocketConnection::kMaxPending);
    // The peer that never reads is cut off, each time said at the default
    // level with its address and size; the reader never is.
    const std::string otherReset = "high, resetting: ConnectionID=1, peer=127.0.0.1:";
    std::size_t resetsOfTheOther = 0;
    for (const auto& text : texts) {
        if (text.find(otherReset) != std::string::npos) {
            ++resetsOfTheOther;
            EXPECT_LE(std::stoull(text.substr(text.find("lost bytes=") + 11)),
                      SocketConnection::kMaxPending + lineOf(kLines).size());
        }
        EXPECT_EQ(text.find("ConnectionID=0"), std::string::npos) << text;
    }
    EXPECT_NE(resetsOfTheOther, 0u) << "the peer that never reads held its text unbounded";
    if (HasFailure()) {
        for (const auto& text : texts) {
            std::cout << text << "\n";
        }
    }
}


// The sum of the sizes a reset logged for the peer as lost.
std::size_t resetLoss(const std::vector<std::string>& texts, std::uint32_t id)
{
    const std::string reset = "high, resetting: ConnectionID=" + std::to_string(id) + ", ";
    std::size_t lost = 0;
    for (const auto& text : texts) {
        if (text.find(reset) != std::string::npos) {
            lost += std::stoull(text.substr(text.find("lost bytes=") + 11));
        }
    }
    return lost;
}

// A peer that reads every line on a thread of its own until the end line.
class ReadingPeer {
public:
    explicit ReadingPeer(unsigned short port) : peer(port) {}
    ~ReadingPeer()
    {
        if (reader.joinable()) {
            reader.join();
        }
    }
    void Start()
    {
        reader = std::thread([this] {
            std::string carried;
            while (!account.ended) {
                const std::string bytes = peer.ReadSome();
                if (bytes.empty()) {
                    return;
                }
                carried += bytes;
                std::size_t start = 0;
                for (std::size_t feed = carried.find('\n'); feed != std::string::npos;
                     feed = carried.find('\n', start)) {
                    account.Take(carried.substr(start, feed + 1 - start));
                    start = feed + 1;
                }
                carried.erase(0, start);
            }
        });
    }
    // The account once the reader has ended.
    const Account& Finished()
    {
        reader.join();
        return account;
    }

private:
    Peer peer;
    Account account;
    std::thread reader;
};

class ManyPeersThroughAHoldTest : public test::ForwardingTest {};

// P (id 0) never reads, and first gets text until what is held for it is
// less than a second of lines below its bound; then sixteen readers join and
// the Network thread is held for a second of lines. Everything handed to a
// peer meanwhile is held for it at once, so that P passes its bound while
// the thread is still held and loses exactly what it logs; the readers get
// every line.
TEST_F(ManyPeersThroughAHoldTest, EveryPeerStaysWithinItsBoundAndEveryReaderGetsEveryLine)
{
    constexpr std::size_t kReaders = 16;
    constexpr std::size_t kHoldLines = kLinesPerSecond;
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    Peer neverReads(port, 4096);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    ASSERT_TRUE(SlowSending(*endpoint, 0));
    // A second of lines is more than a MiB.
    for (std::size_t number = 0; endpoint->PendingBytes(0) < SocketConnection::kMaxPending - (1 << 20);) {
        for (const std::size_t end = number + 1000; number < end; ++number) {
            endpoint->StatusUpdate(L"fill", true, statusFeedback(number));
        }
        RunOn(test::Network());
    }
    std::vector<std::unique_ptr<ReadingPeer>> readers;
    for (std::uint32_t id = 1; id <= kReaders; ++id) {
        readers.push_back(std::make_unique<ReadingPeer>(port));
        ASSERT_TRUE(HasPeer(*endpoint, id));
        readers.back()->Start();
    }
    // The program's default level.
    LogCapture log(-2);
    std::array<std::size_t, kReaders + 1> before{};
    std::array<std::size_t, kReaders + 1> after{};
    std::size_t handed = 0;
    {
        test::HeldContext held(test::Network());
        for (std::uint32_t id = 0; id <= kReaders; ++id) {
            before[id] = endpoint->PendingBytes(id);
        }
        for (std::size_t number = 0; number < kHoldLines; ++number) {
            endpoint->StatusUpdate(L"node", true, statusFeedback(number));
            handed += lineOf(number).size();
        }
        for (std::uint32_t id = 0; id <= kReaders; ++id) {
            after[id] = endpoint->PendingBytes(id);
        }
    }
    endpoint->StatusUpdate(L"end", false, L"");
    for (std::size_t index = 0; index < kReaders; ++index) {
        const Account& account = readers[index]->Finished();
        EXPECT_TRUE(account.ended && account.whole == kHoldLines && account.foreign == 0)
            << "reader " << index + 1 << " received " << account.whole << " of " << kHoldLines
            << " lines whole and in order, lost " << account.lost << " in " << account.gaps << " gaps, "
            << account.foreign << " cut";
    }
    const auto texts = log.Texts();
    for (std::uint32_t id = 0; id <= kReaders; ++id) {
        SCOPED_TRACE("peer " + std::to_string(id));
        EXPECT_LE(after[id], SocketConnection::kMaxPending);
        EXPECT_EQ(after[id], before[id] + handed - resetLoss(texts, id))
            << "handed to the peer while the Network thread was held, and neither held for it nor logged as lost";
    }
    EXPECT_NE(resetLoss(texts, 0), 0u) << "P passed its bound, and was not reset";
}

}  // namespace
}  // namespace tavorin
