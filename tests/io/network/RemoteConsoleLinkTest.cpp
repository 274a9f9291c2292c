// The remote console driving a real serial link: simnode on a
// pseudo-terminal, opened, selected, asked and closed by a peer's lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RemoteConsoleSupport.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "io/ConnectionHandler.h"
#include "sim/test/SimTerminal.h"
#include "support/LogCapture.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::Peer;
using test::ReadUntilMarker;
using test::Reply;
using test::StartsWith;

class ConsoleLinkTest : public test::RemoteConsoleTest {
protected:
    void SetUp() override
    {
        test::RemoteConsoleTest::SetUp();
        tty = (workingDirectory.Path() / "tty").string();
        node = std::make_unique<sim::test::SimNodeProcess>(std::vector<std::string>{
            "--pty", tty, "--node", "5", utils::wstr2str(test::accelerometerConfig()->ToString())});
        ASSERT_EQ(node->FirstLine(), tty + "\n") << node->Errors();
    }
    void TearDown() override
    {
        ConnectionRemove(Link());
        // The link stops on its own thread a moment later; stopping the
        // threads first would leave it, and its endpoints' retry threads,
        // writing to a port whose context is gone.
        EXPECT_TRUE(ConnectionHandler::WaitClosed(Link(), test::kHangGuard));
        if (node) {
            EXPECT_EQ(node->Terminate(), 0);
        }
        test::RemoteConsoleTest::TearDown();
    }

    std::wstring Link() const { return utils::str2wstr(tty); }

    // Reads lines until one starts with `prefix`; the lines before it land
    // in `before`.
    static std::string LineStartingWith(Peer& peer, const std::string& prefix, std::vector<std::string>* before = nullptr)
    {
        for (;;) {
            const std::string line = peer.ReadLine();
            if (line.empty() || StartsWith(line, prefix)) {
                return line;
            }
            if (before != nullptr) {
                before->push_back(line);
            }
        }
    }

    std::string tty;
    std::unique_ptr<sim::test::SimNodeProcess> node;
};

TEST_F(ConsoleLinkTest, OpenSelectsTheLinkAndGetAsksTheNode)
{
    const auto selecting = Connect(0);
    const std::string opened = Reply(*selecting, "open " + tty);
    EXPECT_EQ(opened.find("Could not open"), std::string::npos) << opened;
    ASSERT_TRUE(ConnectionFind(Link()));
    // The link reports itself opened from its own thread, at any moment
    // after the reply: read now, it cannot land in a later command's reply.
    const std::string openedLine = tty + ":state=open,feedback=opened\n";
    if (opened.find(openedLine) == std::string::npos) {
        ASSERT_EQ(LineStartingWith(*selecting, openedLine), openedLine);
    }
    const auto fresh = Connect(1);

    // The selecting peer gets only its link's lines; a fresh one gets all.
    endpoint->StatusUpdate(L"other", true, L"x");
    endpoint->StatusUpdate(Link(), true, L"end");
    std::vector<std::string> before;
    EXPECT_EQ(LineStartingWith(*selecting, tty + ":state=open,feedback=end", &before),
              tty + ":state=open,feedback=end\n");
    for (const auto& line : before) {
        EXPECT_TRUE(StartsWith(line, tty) || line == "\n" || StartsWith(line, "Use \"help\"")) << line;
    }
    EXPECT_EQ(LineStartingWith(*fresh, "other:"), "other:state=open,feedback=x\n");

    // The node's answers to the link's own requests may come at any moment.
    EXPECT_EQ(test::WithoutLinesStartingWith(Reply(*selecting, "use --nodeID=5"), tty + ",node="), "");
    selecting->Write("get GlobalSamplingConfig\n");
    const std::string answer = LineStartingWith(*selecting, tty + ",node=5:TavorinConfig");
    EXPECT_NE(answer.find("GlobalSamplingConfig"), std::string::npos) << answer;

    const std::string closed = Reply(*selecting, "close");
    EXPECT_EQ(closed.find("Could not"), std::string::npos) << closed;
    EXPECT_FALSE(ConnectionFind(Link()));
    const std::string shown = Reply(*selecting, "use -s");
    EXPECT_NE(shown.find("Current serial=" + tty + "\nCurrent nodeID=65535\n\n"), std::string::npos) << shown;
}

TEST_F(ConsoleLinkTest, OpenWithSettingsTheLinkRefuses)
{
    const auto peer = Connect(0);
    const std::string refused = Reply(*peer, "open " + tty + " --baudrate=x");
    EXPECT_NE(refused.find("Could not open serial=" + tty + "\n"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("Could not open serial: "), std::string::npos) << "the same text for every reason";
    EXPECT_FALSE(ConnectionFind(Link()));
}

TEST_F(ConsoleLinkTest, AnOpenDeviceOpensUnderNoSecondName)
{
    const auto peer = Connect(0);
    const std::string opened = Reply(*peer, "open " + tty);
    ASSERT_EQ(opened.find("Could not open"), std::string::npos) << opened;
    ASSERT_TRUE(ConnectionFind(Link()));

    const std::string withNul = tty + std::string(1, '\0') + "b";
    test::LogCapture log(1);
    const std::string refused = Reply(*peer, "open " + withNul);
    EXPECT_NE(refused.find("Could not open serial=" + tty + "\\x00b: control characters in the name\n"),
              std::string::npos)
        << refused;
    EXPECT_FALSE(ConnectionFind(utils::str2wstr(withNul)));
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.find('\0'), std::string::npos) << "a raw NUL in the log";
    }

    // The same device by what it resolves to: refused by the registry.
    const std::string device = std::filesystem::canonical(tty).string();
    const std::string dotted = (workingDirectory.Path() / "." / "tty").string();
    for (const std::string& alias : {device, dotted}) {
        const std::string reply = Reply(*peer, "open " + alias);
        EXPECT_NE(reply.find("Could not open serial=" + alias + "\n"), std::string::npos) << reply;
        EXPECT_FALSE(ConnectionFind(utils::str2wstr(alias))) << alias;
    }
    EXPECT_TRUE(ConnectionFind(Link())) << "the first name keeps its link";
}

TEST_F(ConsoleLinkTest, AnEndpointStartedFromTheConsoleForwardsTheLinksSamples)
{
    const auto peer = Connect(0);
    const std::string opened = Reply(*peer, "open " + tty);
    EXPECT_EQ(opened.find("Could not open"), std::string::npos) << opened;
    ASSERT_TRUE(ConnectionFind(Link()));
    // The link's own lines, its state among them, come from its thread at
    // any moment: within the reply to open, or to the next line.
    const auto started = TcpStart(*peer, " --forwardSamples=1", tty);
    ASSERT_TRUE(started);
    const unsigned short second = started->ListeningPort();
    {
        Peer listening(second);
        ASSERT_TRUE(HasPeer(*started, 0));
        // The node's own samples, at its pace, through the link's decoder.
        const std::string prefix = "sample:" + tty + ":";
        EXPECT_TRUE(StartsWith(LineStartingWith(listening, prefix), prefix));
    }
    // The reply comes among the link's lines this peer selected.
    Reply(*peer, "tcp-stop " + std::to_string(second));
    EXPECT_FALSE(SocketHandler::FindSocket(L"", second));
    ConnectionRemoveListener(started, L"");
}

}  // namespace
}  // namespace tavorin
