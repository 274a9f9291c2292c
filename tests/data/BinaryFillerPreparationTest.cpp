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

constexpr unsigned kBinaryFillerPreparationNode = 12;
const std::wstring kBinaryFillerPreparationPort = L"prepare-port";

class FillPreparation : public test::NodeFillerTest {
protected:
    FillPreparation() : NodeFillerTest(kBinaryFillerPreparationNode, kBinaryFillerPreparationPort) {}
    void SetUp() override
    {
        NodeFillerTest::SetUp();
        peer->Requests()[kBinaryFillerPreparationNode].flashInfo.remoteFile.clear();
    }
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
        peer->DetermineFlashFile(kBinaryFillerPreparationNode);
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
        EXPECT_TRUE(peer->Requests()[kBinaryFillerPreparationNode].flashInfo.remoteFile.empty());
    }
}

TEST_F(FillPreparation, UnknownNodesAreLeftAlone)
{
    // No USB serial link knows the node: the log's link.
    peer->Info().flashFirstSn[kBinaryFillerPreparationNode] = std::nullopt;
    peer->DeterminePorts();
    EXPECT_EQ(peer->Info().nodePort[kBinaryFillerPreparationNode], kBinaryFillerPreparationPort);
    for (const auto& report : listener->Of(file)) {
        EXPECT_NE(report.text.rfind(L"Using ", 0), 0u);
    }
    // No decoder on the link: no slot change, nothing to restore.
    std::uint8_t oldSlots = 0;
    peer->ChangeNoOfSlots(5, oldSlots);
    EXPECT_EQ(oldSlots, 0u);
    // A node that never streamed is not switched on again.
    const auto reenablers = [] {
        const auto names = AsyncThread::GivenNames();
        return std::count(names.begin(), names.end(), L"Reenable transmit node 12");
    };
    const auto before = reenablers();
    peer->ReEnableTransmit();
    EXPECT_EQ(reenablers(), before);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FillPreparation, NodeOnAListedSerialPortIsReachedThere)
{
    // The node answers through the gateway on the log's link and directly
    // on a USB port; a listed port without a connection is passed over.
    const std::wstring usb = L"usb-port";
    const auto usbLink = test::FakeLink::Create(usb);
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(usbLink));
    services->AddPort(L"absent-port");
    services->AddPort(usb);
    const auto direct = DeviceInfo(kBinaryFillerPreparationNode, DEVICE_CONNECTION_SERIAL, test::versionResponse(11),
                                   test::serialResponse(0x0000000100000000ull + kBinaryFillerPreparationNode));
    services->SetDevice(L"absent-port", kBinaryFillerPreparationNode, direct);
    services->SetDevice(usb, kBinaryFillerPreparationNode, direct);
    peer->Info().flashFirstSn[kBinaryFillerPreparationNode] = std::nullopt;
    peer->Info().flashFirstSn[kBinaryFillerPreparationNode + 1] = std::nullopt;
    peer->DeterminePorts();
    ConnectionHandler::RemoveConnection(usb);

    EXPECT_EQ(peer->Info().nodePort[kBinaryFillerPreparationNode], usb);
    EXPECT_EQ(peer->Info().nodePort[kBinaryFillerPreparationNode + 1], kBinaryFillerPreparationPort);
    EXPECT_EQ(listener->Of(file),
              (std::vector<test::FillReport>{{PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"Using usb-port for node 12."}}));
}

}  // namespace
}  // namespace tavorin
