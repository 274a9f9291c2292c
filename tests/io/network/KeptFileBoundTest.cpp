// The bound of the buffer file while peers replay it, on loopback peers: S
// never reads until the end, R reads. A trim must cost R nothing while R is
// less than half the bound behind; S resumes on a whole line at the new front,
// and what it missed is logged with its size.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ForwardingSupport.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::LogCapture;
using test::Peer;

constexpr std::uint64_t kBound = 512 << 10;
const std::string kEnd = "end:state=closed,feedback=\n";

std::string keptLine(std::size_t number)
{
    return "kept:state=open,feedback=" + std::to_string(number) + "," + std::string(number % 61 + 300, 'k') + "\n";
}

// What StatusUpdate(L"live", true, liveFeedback(number)) forwards.
std::wstring liveFeedback(std::size_t number)
{
    return std::to_wstring(number) + L"," + std::wstring(number % 61 + 300, L'v');
}

std::string liveLine(std::size_t number)
{
    return "live:state=open,feedback=" + utils::wstr2str(liveFeedback(number)) + "\n";
}

// How a peer's text matches the lines sent, in their order.
struct Matched {
    std::size_t whole = 0;       // lines sent that came whole
    std::size_t foreign = 0;     // lines that were never sent: cut ones
    std::uint64_t missing = 0;   // bytes of the lines sent that did not come
};

Matched match(const std::vector<std::string>& sent, const std::string& text)
{
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t at = 0; at < sent.size(); ++at) {
        index.emplace(sent[at], at);
    }
    Matched result;
    std::size_t next = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
        const auto found = index.find(text.substr(start, end - start));
        if (found == index.end() || found->second < next) {
            ++result.foreign;
        } else {
            for (; next < found->second; ++next) {
                result.missing += sent[next].size();
            }
            ++next;
            ++result.whole;
        }
        start = end;
    }
    for (; next < sent.size(); ++next) {
        result.missing += sent[next].size();
    }
    return result;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
    }
    return text;
}

// Everything up to and including the end line.
std::string readToEnd(Peer& peer)
{
    std::string text;
    for (std::string line = peer.ReadLine(); !line.empty(); line = peer.ReadLine()) {
        text += line;
        if (line == kEnd) {
            break;
        }
    }
    return text;
}

// The sizes of the losses logged for one peer.
std::uint64_t loggedLoss(const std::vector<std::string>& texts, std::uint32_t id)
{
    const std::string head = "Buffer file bound dropped bytes=";
    const std::string tail = " not yet sent to ConnectionID=" + std::to_string(id);
    std::uint64_t sum = 0;
    for (const auto& text : texts) {
        if (text.rfind(head, 0) == 0 && text.size() > tail.size() &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
            sum += std::stoull(text.substr(head.size()));
        }
    }
    return sum;
}

class KeptFileBoundTest : public test::ForwardingTest {
protected:
    // Kept lines of `bytes` at least, left by an earlier run.
    void KeepFile(std::uint64_t bytes)
    {
        while (sentBytes < bytes) {
            Add(keptLine(sent.size()));
        }
        std::ofstream(file, std::ios::binary) << joined(sent);
    }

    void Add(const std::string& line)
    {
        sent.push_back(line);
        sentBytes += line.size();
    }

    // S (id 0) and R (id 1) join; their ends send through small buffers, so
    // that a replay's piece leaves only as fast as they read.
    void Join()
    {
        endpoint = Server(port, MESSAGE_TEXT, 1, {}, bound);
        s = std::make_unique<Peer>(port, 4096);
        ASSERT_TRUE(HasPeer(*endpoint, 0));
        ASSERT_TRUE(SlowSending(*endpoint, 0));
        r = std::make_unique<Peer>(port, 4096);
        ASSERT_TRUE(HasPeer(*endpoint, 1));
        ASSERT_TRUE(SlowSending(*endpoint, 1));
    }

    void SendLive(std::size_t number)
    {
        endpoint->StatusUpdate(L"live", true, liveFeedback(number));
        Add(liveLine(number));
    }

    void SendEnd()
    {
        endpoint->StatusUpdate(L"end", false, L"");
        Add(kEnd);
    }

    // R got every line; S got whole lines only, and lacks exactly what was
    // logged as its loss.
    void Check(const std::string& textOfR, LogCapture& log)
    {
        const std::string textOfS = readToEnd(*s);
        // Ends the capture, which holds the messages of failed reads too.
        const auto texts = log.Texts();
        const Matched ofR = match(sent, textOfR);
        EXPECT_TRUE(textOfR == joined(sent)) << "R received " << ofR.whole << " of " << sent.size()
                                             << " lines whole, " << ofR.foreign << " cut, " << ofR.missing
                                             << " bytes missing";
        const Matched ofS = match(sent, textOfS);
        EXPECT_EQ(ofS.foreign, 0u) << "S got a cut line";
        EXPECT_GT(ofS.missing, 0u) << "S was to lose its oldest unread lines to the bound";
        EXPECT_EQ(loggedLoss(texts, 0), ofS.missing);
        EXPECT_EQ(loggedLoss(texts, 1), 0u);
        if (HasFailure()) {
            for (const auto& text : texts) {
                std::cout << text << "\n";
            }
        }
    }

    // A steady stream of `bytes` through trims of the bound set (below).
    void KeepUpThroughTrims(std::uint64_t bytes);

    std::uint64_t bound = kBound;
    const unsigned short port = test::FreePort();
    const std::string file = "." + std::to_string(port) + ".buf";
    std::shared_ptr<SocketConnection> endpoint;
    std::vector<std::string> sent;
    std::uint64_t sentBytes = 0;
    std::unique_ptr<Peer> s;
    std::unique_ptr<Peer> r;
};

// Kept text near the bound; R pauses in it, live lines pass the bound once
// (the trim drops only text R has), then R reads on.
TEST_F(KeptFileBoundTest, AReaderPausedBehindTheCutLosesNothing)
{
    KeepFile(kBound / 64 * 62);
    Join();
    LogCapture log(0);
    SendLive(0);
    std::string textOfR = r->ReadBytes(kBound / 64 * 40);
    for (std::size_t number = 1; sentBytes < kBound + kBound / 16; ++number) {
        SendLive(number);
    }
    ASSERT_LT(std::filesystem::file_size(file), sentBytes) << "no trim";
    textOfR += r->ReadBytes(sentBytes - textOfR.size());
    SendEnd();
    textOfR += r->ReadLine();
    Check(textOfR, log);
}

// A steady stream through several trims while R reads at once, a little
// behind the stream as a busy reader is: never so little that its replay
// could run out, never half the bound. S never reads.
void KeptFileBoundTest::KeepUpThroughTrims(std::uint64_t bytes)
{
    KeepFile(kBound / 8);
    Join();
    LogCapture log(0);
    // Above two replay pieces with the socket buffers (what may be on the
    // way to R), below half the bound by more than a line and R's read.
    constexpr std::uint64_t kLeastBehind = 192 << 10;
    constexpr std::uint64_t kMostBehind = 240 << 10;
    std::mutex progressMutex;
    std::condition_variable progressed;
    std::uint64_t sentSoFar = sentBytes;
    bool ended = false;
    std::uint64_t receivedOfR = 0;
    bool readerEnded = false;
    std::string textOfR;
    std::thread reader([&] {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(progressMutex);
                progressed.wait(lock, [&] { return ended || sentSoFar >= receivedOfR + kLeastBehind; });
            }
            const std::string line = r->ReadLine();
            textOfR += line;
            const std::lock_guard<std::mutex> lock(progressMutex);
            receivedOfR += line.size();
            progressed.notify_all();
            if (line.empty() || line == kEnd) {
                readerEnded = true;
                return;
            }
        }
    });
    for (std::size_t number = 0; sentBytes < bytes; ++number) {
        std::unique_lock<std::mutex> lock(progressMutex);
        if (!progressed.wait_for(lock, test::kHangGuard,
                                 [&] { return readerEnded || sentSoFar < receivedOfR + kMostBehind; })) {
            ADD_FAILURE() << "R stopped after bytes=" << receivedOfR;
            break;
        }
        lock.unlock();
        SendLive(number);
        lock.lock();
        sentSoFar = sentBytes;
        progressed.notify_all();
    }
    SendEnd();
    {
        const std::lock_guard<std::mutex> lock(progressMutex);
        ended = true;
        progressed.notify_all();
    }
    reader.join();
    Check(textOfR, log);
}

TEST_F(KeptFileBoundTest, AReaderKeepingUpLosesNothingThroughSeveralTrims) { KeepUpThroughTrims(kBound * 3); }

// The same with trims copied in pieces on the Network thread, the file
// growing meanwhile.
TEST_F(KeptFileBoundTest, AReaderKeepingUpLosesNothingThroughTrimsInPieces)
{
    bound = 2 * SocketConnection::kTrimPiece;
    KeepUpThroughTrims(bound * 2);
}

// R pauses in the kept text as before and S never reads; after the trim S
// leaves, then R: what R was not sent stays, in whole lines, for the next peer.
TEST_F(KeptFileBoundTest, PeersLeavingAfterATrimKeepWhatTheyWereNotSentForTheNext)
{
    KeepFile(kBound / 64 * 62);
    Join();
    SendLive(0);
    const std::string textOfR = r->ReadBytes(kBound / 64 * 40);
    for (std::size_t number = 1; sentBytes < kBound + kBound / 16; ++number) {
        SendLive(number);
    }
    ASSERT_LT(std::filesystem::file_size(file), sentBytes) << "no trim";
    s->Close();
    ASSERT_TRUE(PeerClosed(*endpoint, 0));
    r->Close();
    ASSERT_TRUE(PeerClosed(*endpoint, 1));
    Peer next(port);
    ASSERT_TRUE(HasPeer(*endpoint, 2));
    SendEnd();
    const std::string textOfNext = readToEnd(next);
    const std::string stream = joined(sent);
    ASSERT_LE(textOfNext.size(), stream.size());
    const std::size_t from = stream.size() - textOfNext.size();
    EXPECT_TRUE(textOfNext == stream.substr(from)) << "not the newest text";
    EXPECT_EQ(stream[from - 1], '\n') << "the next peer's first line is cut";
    // At most what was written to R's socket and not read is R's alone.
    EXPECT_LE(from, textOfR.size() + 2 * SocketConnection::kReplayChunk)
        << "the next peer lacks bytes=" << from - textOfR.size() << " that R was not sent";
}

// Lines kept for absent peers while the Network thread is held, so that no
// trim step of its own runs: the file passes its bound by one trim piece at
// most, and keeps the newest whole lines.
TEST_F(KeptFileBoundTest, TheFileStaysWithinItsBoundWhileTheNetworkThreadIsHeld)
{
    // A trim copies half the bound: two pieces.
    bound = 4 * SocketConnection::kTrimPiece;
    endpoint = Server(port, MESSAGE_TEXT, 1, {}, bound);
    {
        test::HeldContext held(test::Network());
        for (std::size_t number = 0; sentBytes < 2 * bound; ++number) {
            SendLive(number);
            if (std::filesystem::exists(file)) {
                ASSERT_LE(std::filesystem::file_size(file), bound + SocketConnection::kTrimPiece)
                    << "after bytes=" << sentBytes;
            }
        }
    }
    RunOn(test::Network());
    std::ifstream in(file, std::ios::binary);
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    const std::string stream = joined(sent);
    ASSERT_LT(kept.size(), stream.size()) << "no trim";
    EXPECT_TRUE(kept == stream.substr(stream.size() - kept.size())) << "not the newest text";
    EXPECT_EQ(stream[stream.size() - kept.size() - 1], '\n') << "the oldest kept line is cut";
}

}  // namespace
}  // namespace tavorin
