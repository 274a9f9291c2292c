/*
 * Runs a simulated device holding node 5 over a pseudo-terminal, an in-process reader and writer,
 * a callback that carries bare payloads, and a separate simulator process. The tests share one
 * request and its expected answer, so each transport is held to the same bytes. Terminal tests
 * find the device through a symlink and also check when that link appears, moves and goes away.
 * Answers may arrive on another thread, so tests read an expected number of bytes, poll up to a
 * deadline or call Flush before they look at results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/Strings.h"
#include "data/command/ServiceCommands.h"
#include "sim/test/SimTerminal.h"
#include "sim/test/SimTestSupport.h"
#include "support/TempDir.h"

namespace tavorin::sim::test {
namespace {

using namespace std::chrono_literals;

// The length 00 09 covers the nine bytes from 02 to 92; then come the two checksum bytes, the
// closing 03 and three zeros that fill the frame to 20 bytes. The destination is FF FF rather than
// 5, yet node 5 answers it.
const char* const kRequest = "01 2F 04 00 09 02 00 FF FF 00 00 06 02 92 65 FF 03 00 00 00";
// The payload is 00 13, so 19 bytes, and one zero fills the frame to 28. Tests read exactly that
// many bytes from a terminal, fill included, while payload tests compare only the 19.
const char* const kAnswer = "01 2F 04 00 13 02 00 00 00 00 05 06 0C 90 07 00 00 C8 00 00 04 01 00 00 9E E4 03 00";
SimNodeSpec NodeFive()
{
    SimNodeSpec node;
    node.address = 5;
    node.config = DefaultSampling();
    return node;
}

// The clock is the local variable now, so the boot time passes only when the test moves it. The
// link must be gone after the first Tick, still gone 1999 later and back at exactly 2000.
TEST(SimPty, ARebootLeavesTheLineForTheBootTime)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    std::uint64_t now = 1'000'000;
    SimDevice::Options options;
    options.clock = [&now] { return now; };
    SimDevice device(options);
    device.AddNode(NodeFive());
    auto terminal = std::make_shared<PtyTransport>(link);
    device.Attach(terminal);
    {
        const TerminalEnd end(link);
        ASSERT_TRUE(end.IsOpen());
        auto headers = std::make_shared<HeaderMap>();
        (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, 5, false, 0);
        (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, 0);
        end.Write(SerialHeader::Create(headers, TavorinCommands(std::make_shared<ServiceRebootRequest>()).GetBytes(),
                                       4, PROTOCOL_VERSION_4));
        // The command is taken in asynchronously, so the write returning does not mean the reboot
        // has begun. Ticking before Rebooting(5) holds would test a device that has not yet seen
        // the command.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!device.Rebooting(5) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_TRUE(device.Rebooting(5));
    }
    device.Tick();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    now += 1999;
    device.Tick();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    now += 1;
    device.Tick();
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    // The link is opened afresh because the earlier end belonged to the line that went away with
    // the reboot.
    const TerminalEnd again(link);
    ASSERT_TRUE(again.IsOpen());
    again.Write(Hex(kRequest));
    EXPECT_EQ(Hex(kAnswer), again.Read(Hex(kAnswer).size()));
}

TEST(SimPty, AnswersThroughTheSymlinkAndFollowsAReplug)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    SimDevice device({});
    device.AddNode(NodeFive());
    auto terminal = std::make_shared<PtyTransport>(link);
    device.Attach(terminal);
    ASSERT_EQ(link, terminal->LinkPath());
    {
        const TerminalEnd end(link);
        ASSERT_TRUE(end.IsOpen());
        end.Write(Hex(kRequest));
        EXPECT_EQ(Hex(kAnswer), end.Read(Hex(kAnswer).size()));
    }
    const std::string before = terminal->SlavePath();
    terminal->Replug();
    // A replug must give a new terminal, not reopen the old one, while the symlink keeps its name
    // and points to the new path. A client that reopens the link therefore reaches the device
    // again.
    EXPECT_NE(before, terminal->SlavePath());
    EXPECT_EQ(terminal->SlavePath(), std::filesystem::read_symlink(link).string());
    const TerminalEnd again(link);
    ASSERT_TRUE(again.IsOpen());
    again.Write(Hex(kRequest));
    EXPECT_EQ(Hex(kAnswer), again.Read(Hex(kAnswer).size()));
    device.Detach();
}

// Until the device has answered and the link's end has read the answer,
// the request or the answer is on the line or in the device's hands.
TEST(SimPty, IsSettledOnlyOnceARequestIsAnsweredAndTheAnswerRead)
{
    SimDevice device({});
    device.AddNode(NodeFive());
    auto terminal = std::make_shared<PtyTransport>();
    device.Attach(terminal);
    const TerminalEnd end(terminal->SlavePath());
    ASSERT_TRUE(end.IsOpen());
    EXPECT_TRUE(terminal->Settled());
    end.Write(Hex(kRequest));
    EXPECT_FALSE(terminal->Settled());
    EXPECT_EQ(Hex(kAnswer), end.Read(Hex(kAnswer).size()));
    // The answer is read; the device's reader may still be returning.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Settled may turn true slightly after the answer has been read, so it is polled here instead
    // of being asserted at once.
    while (!terminal->Settled() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(terminal->Settled());
    // Traffic counts both directions, fill bytes included: 20 for the request and 28 for the
    // answer make 48.
    EXPECT_EQ(terminal->Traffic(), Hex(kRequest).size() + Hex(kAnswer).size());
    device.Detach();
}

TEST(SimPty, RemovesItsSymlinkAndReplacesNoFile)
{
    const tavorin::test::TempDir dir;
    const auto link = dir.Path() / "tty";
    {
        PtyTransport terminal(link.string());
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    // symlink_status looks at the link itself. A plain exists(link) would follow it and report
    // false for a leftover link whose terminal is gone, hiding a missed removal.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    const auto file = dir.Path() / "file";
    { std::ofstream(file) << "kept"; }
    // A path already taken by a regular file makes the constructor throw, and the file must still
    // be there afterwards.
    EXPECT_THROW(PtyTransport(file.string()), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

// Collects what the sim pushes, as a link's reader would.
class CollectingReader final : public ExternalConnReader {
public:
    // Runs on the transport's thread while the test reads the same members, hence the lock. Bytes
    // are joined across calls, so a frame split over several calls still parses; the thread ids
    // let a test check who delivered.
    void Receive(const std::vector<std::uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        received.insert(received.end(), bytes.begin(), bytes.end());
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<std::uint8_t> received;
    std::vector<std::thread::id> threads;
};

// The link may ask before its opener hands the reader over: the answer
// waits for the reader. Once the reader is taken away, answers are dropped.
TEST(SimExternal, AnswersWaitForTheFirstReaderAndStopAfterItIsTakenAway)
{
    SimDevice device({});
    device.AddNode(NodeFive());
    auto external = std::make_shared<ExternalTransport>(true);
    device.Attach(external);
    external->Writer()->Write(Hex(kReliableRequest));
    external->Flush();

    auto reader = std::make_shared<CollectingReader>();
    external->SetReader(reader);
    external->Flush();
    {
        // The lock ends with this scope because Receive takes the same mutex, and a later delivery
        // would block on it.
        std::lock_guard<std::mutex> lock(reader->mutex);
        EXPECT_EQ(2u, ParseFrames(reader->received).payloads.size());
    }

    // The second request is answered with no reader set. Giving the same reader back must not
    // replay that answer, so the count stays at 2 instead of growing to 4.
    external->SetReader(nullptr);
    external->Writer()->Write(Hex(kReliableRequest));
    external->Flush();
    external->SetReader(reader);
    external->Flush();
    std::lock_guard<std::mutex> lock(reader->mutex);
    EXPECT_EQ(2u, ParseFrames(reader->received).payloads.size());
    device.Detach();
}

TEST(SimExternal, AnswersFramesWrittenToItsWriterThroughTheReader)
{
    SimDevice device({});
    device.AddNode(NodeFive());
    auto external = std::make_shared<ExternalTransport>();
    auto reader = std::make_shared<CollectingReader>();
    external->SetReader(reader);
    device.Attach(external);

    external->Writer()->Write(Hex(kReliableRequest));
    external->Flush();
    std::lock_guard<std::mutex> lock(reader->mutex);
    const auto payloads = ParseFrames(reader->received).payloads;
    // A reliable request yields two payloads in this order: a short one repeating the request's
    // byte 41, then the ordinary answer. The assertion stops the test before the indexing below if
    // either is missing.
    ASSERT_EQ(2u, payloads.size());
    EXPECT_EQ(Hex("02 00 00 00 00 05 04 08 41"), payloads[0]);
    EXPECT_EQ(PayloadOf(Hex(kAnswer)), payloads[1]);
    // Answers must not be delivered from inside the caller's Write, so no recorded thread may be
    // the test's own.
    for (const auto& id : reader->threads) {
        EXPECT_NE(std::this_thread::get_id(), id);
    }
    device.Detach();
}

TEST(SimPayloads, AnswersBarePayloadsWithBarePayloads)
{
    // Declared ahead of the carrier and the device, so it outlives the callback that refers to it.
    std::vector<std::vector<std::uint8_t>> sent;
    auto carrier = std::make_shared<PayloadTransport>([&](const std::vector<std::uint8_t>& bytes) {
        sent.push_back(bytes);
    });
    SimDevice device({});
    device.AddNode(NodeFive());
    device.Attach(carrier);
    carrier->Deliver(PayloadOf(Hex(kRequest)));
    // Nothing waits between Deliver and this check: the answer has to be sent before Deliver
    // returns, and as one write.
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(PayloadOf(Hex(kAnswer)), sent[0]);
    device.Detach();
}

TEST(SimNodeProgram, AnswersThroughItsLinkAndRemovesItOnSigterm)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    const std::string config = utils::wstr2str(DefaultSampling().ToString());
    SimNodeProcess simnode({"--pty", link, "--node", "5", config});
    // The program prints the link path as its first line. Waiting for that line ensures the link
    // is ready before it is opened.
    EXPECT_EQ(link + "\n", simnode.FirstLine());
    {
        const TerminalEnd end(link);
        ASSERT_TRUE(end.IsOpen());
        end.Write(Hex(kRequest));
        EXPECT_EQ(Hex(kAnswer), end.Read(Hex(kAnswer).size()));
    }
    EXPECT_EQ(0, simnode.Terminate());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimNodeProgram, EndsOnSigtermWhileNobodyReadsItsTerminal)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    // Stand-alone sampling at a frame per sample fills the terminal fast.
    TavorinConfig fast;
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    // These settings make the node send far more than an unread terminal can hold, which is the
    // state the test needs before it signals the process.
    sampling->triggerSource = 1;
    sampling->freq = 20000;
    sampling->frameSize = 1;
    fast.AddConfig(sampling);
    SimNodeProcess simnode({"--pty", link, "--node", "5", utils::wstr2str(fast.ToString())});
    ASSERT_EQ(link + "\n", simnode.FirstLine());
    {
        // One request sets the node streaming; then the link goes without
        // reading, and the terminal fills.
        const TerminalEnd end(link);
        ASSERT_TRUE(end.IsOpen());
        end.Write(Hex(kRequest));
    }
    // Waiting for this message proves that the terminal is full before SIGTERM is sent. A signal
    // sent earlier could end the process without ever testing the blocked case.
    ASSERT_NE(std::string::npos, simnode.FirstErrorLine().find("nobody reads"));
    EXPECT_EQ(0, simnode.TerminateWithin(10s)) << "killed after the guard: SIGTERM was not taken";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

}  // namespace
}  // namespace tavorin::sim::test
