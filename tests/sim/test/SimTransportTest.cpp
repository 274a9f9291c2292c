#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/Strings.h"
#include "data/command/ServiceCommands.h"
#include "sim/test/SimTestSupport.h"
#include "support/TempDir.h"

extern char** environ;

namespace tavorin::sim::test {
namespace {

using namespace std::chrono_literals;

const char* const kRequest = "01 2F 04 00 09 02 00 FF FF 00 00 06 02 92 65 FF 03 00 00 00";
const char* const kAnswer = "01 2F 04 00 13 02 00 00 00 00 05 06 0C 90 07 00 00 C8 00 00 04 01 00 00 9E E4 03 00";
const char* const kReliableRequest = "01 2F 04 00 0C 02 00 00 05 00 00 04 00 41 06 02 92 B6 63 03";
// Generous: only a broken peer waits this long.
constexpr auto kPatience = 20s;

// The link's end of a terminal, raw.
class TerminalEnd {
public:
    explicit TerminalEnd(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (fd_ >= 0) {
            termios mode{};
            ::tcgetattr(fd_, &mode);
            ::cfmakeraw(&mode);
            ::tcsetattr(fd_, TCSANOW, &mode);
        }
    }
    ~TerminalEnd()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool IsOpen() const { return fd_ >= 0; }
    void Write(const std::vector<std::uint8_t>& bytes) const
    {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fd_, bytes.data(), bytes.size()));
    }
    // Reads until `count` bytes came or the patience ran out.
    std::vector<std::uint8_t> Read(std::size_t count) const
    {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 100) <= 0) {
                continue;
            }
            std::uint8_t chunk[256];
            const ssize_t got = ::read(fd_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

private:
    int fd_;
};

SimNodeSpec NodeFive()
{
    SimNodeSpec node;
    node.address = 5;
    node.config = DefaultSampling();
    return node;
}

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
    EXPECT_NE(before, terminal->SlavePath());
    EXPECT_EQ(terminal->SlavePath(), std::filesystem::read_symlink(link).string());
    const TerminalEnd again(link);
    ASSERT_TRUE(again.IsOpen());
    again.Write(Hex(kRequest));
    EXPECT_EQ(Hex(kAnswer), again.Read(Hex(kAnswer).size()));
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
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    const auto file = dir.Path() / "file";
    { std::ofstream(file) << "kept"; }
    EXPECT_THROW(PtyTransport(file.string()), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

// Collects what the sim pushes, as a link's reader would.
class CollectingReader final : public ExternalConnReader {
public:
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
    ASSERT_EQ(2u, payloads.size());
    EXPECT_EQ(Hex("02 00 00 00 00 05 04 08 41"), payloads[0]);
    EXPECT_EQ(PayloadOf(Hex(kAnswer)), payloads[1]);
    for (const auto& id : reader->threads) {
        EXPECT_NE(std::this_thread::get_id(), id);
    }
    device.Detach();
}

TEST(SimPayloads, AnswersBarePayloadsWithBarePayloads)
{
    std::vector<std::vector<std::uint8_t>> sent;
    auto carrier = std::make_shared<PayloadTransport>([&](const std::vector<std::uint8_t>& bytes) {
        sent.push_back(bytes);
    });
    SimDevice device({});
    device.AddNode(NodeFive());
    device.Attach(carrier);
    carrier->Deliver(PayloadOf(Hex(kRequest)));
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(PayloadOf(Hex(kAnswer)), sent[0]);
    device.Detach();
}

TEST(SimNodeProgram, AnswersThroughItsLinkAndRemovesItOnSigterm)
{
    const tavorin::test::TempDir dir;
    const std::string link = (dir.Path() / "tty").string();
    const std::string config = utils::wstr2str(DefaultSampling().ToString());
    int out[2];
    ASSERT_EQ(0, ::pipe2(out, O_CLOEXEC));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> arguments = {TAVORIN_SIMNODE, "--pty", link, "--node", "5", config};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, TAVORIN_SIMNODE, &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string printed;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd watched{out[0], POLLIN, 0};
        if (::poll(&watched, 1, 100) > 0) {
            char chunk[256];
            const ssize_t got = ::read(out[0], chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            printed.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(out[0]);
    EXPECT_EQ(link + "\n", printed);
    {
        const TerminalEnd end(link);
        ASSERT_TRUE(end.IsOpen());
        end.Write(Hex(kRequest));
        EXPECT_EQ(Hex(kAnswer), end.Read(Hex(kAnswer).size()));
    }
    ASSERT_EQ(0, ::kill(child, SIGTERM));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

}  // namespace
}  // namespace tavorin::sim::test
