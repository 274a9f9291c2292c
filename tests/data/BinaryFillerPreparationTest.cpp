// Node preparation of a loss-filling job without a decoder on the node's
// link: the port choice, the flash file search's requests, and what is left
// alone when nothing is known of the nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/TavorinCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "tests/data/FillerSupport.h"

namespace tavorin {
namespace {

using test::Bytes;

constexpr unsigned kNode = 12;
const std::wstring kPort = L"prepare-port";

class FillPreparation : public test::FillerTest {
protected:
    void SetUp() override
    {
        FillerTest::SetUp();
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        file = PathOf("walk.tvlog");
        job = test::FillerPeer::Idle(file, kPort);
        peer = std::make_unique<test::FillerPeer>(*job);
        RequestInfo& node = peer->Requests()[kNode];
        node.nodeName = L"12";
        node.flashInfo = FlashInfo{L"", kPort, kNode};
    }
    void TearDown() override
    {
        ConnectionHandler::RemoveConnection(kPort);
        FillerTest::TearDown();
    }
    std::vector<TavorinCommands> Sent() const
    {
        std::vector<TavorinCommands> sent;
        for (const auto& write : link->Writes()) {
            if (write.kind == test::FakeLink::WriteKind::Command && write.command) {
                sent.push_back(*write.command);
            }
        }
        return sent;
    }

    const std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(kPort);
    std::shared_ptr<BinaryFiller> job;
    std::unique_ptr<test::FillerPeer> peer;
};

TEST_F(FillPreparation, FlashListingAsksFromTwiceTheLimitBeforeTheLog)
{
    BinaryFiller::setMaxFlashDiff(60);
    struct Case {
        std::int64_t created;
        Bytes payload;
    };
    for (const Case& c : {Case{1700000000, {0x65, 0x53, 0xF0, 0x88}}, Case{120, {}}}) {
        peer->SetLogCreateDate(c.created);
        const auto before = Sent().size();
        peer->DetermineFlashFile(kNode);
        const auto sent = Sent();
        // Five attempts, each closing what the node has open and listing.
        ASSERT_EQ(sent.size() - before, 15u) << c.created;
        for (std::size_t i = before; i < sent.size(); i += 3) {
            EXPECT_EQ(sent[i].GetGroup(), 3u);
            EXPECT_EQ(sent[i].GetType(), unsigned(LoggingClose));
            EXPECT_EQ(sent[i + 1].GetGroup(), 2u);
            const auto listing = std::dynamic_pointer_cast<FlashListExRequest>(sent[i + 2].GetCommand());
            ASSERT_TRUE(listing);
            Bytes payload;
            listing->GetBytes(payload);
            EXPECT_EQ(payload, c.payload) << c.created;
        }
        EXPECT_TRUE(peer->Requests()[kNode].flashInfo.remoteFile.empty());
    }
}

TEST_F(FillPreparation, UnknownNodesAreLeftAlone)
{
    // No USB serial link knows the node: the log's link.
    peer->Info().flashFirstSn[kNode] = 0;
    peer->DeterminePorts();
    EXPECT_EQ(peer->Info().nodePort[kNode], kPort);
    for (const auto& report : listener->Of(file)) {
        EXPECT_NE(report.text.rfind(L"Using ", 0), 0u);
    }
    // No decoder on the link: no slot change, nothing to restore.
    std::uint8_t oldSlots = 0;
    peer->ChangeNoOfSlots(5, oldSlots);
    EXPECT_EQ(oldSlots, 0u);
    // A node that never streamed is not switched on again.
    peer->ReEnableTransmit();
    const auto names = AsyncThread::GivenNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), L"Reenable transmit node 12"), names.end());
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace tavorin
