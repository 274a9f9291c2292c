// The raw Ethernet link on the installed capture library, on one end of a
// veth pair, with the simulated gateway on the other. Runs only inside the
// namespace of RunInVethNamespace.sh (the io/ethernet_veth test).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "EthernetTestSupport.h"
#include "LinkTestSupport.h"
#include "VethGateway.h"
#include "data/Strings.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::RecordingEthernet;

// Runs the raw Ethernet link over the installed capture library and a real pair of network
// interfaces, with a simulated gateway on the far end. SetUp skips the test when the pair or the
// library is missing. Open connects the link on the manual clock, while the frames cross in real
// time. The gateway's payloads are numbered, so order and loss can be read from what the link
// recorded.
const EthernetHeader::MACAddress kEthernetVethGateway{2, 0, 0, 0, 1, 2};
const EthernetHeader::MACAddress kEthernetVethBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A data message of node 5 whose last two bytes count.
Bytes numbered(unsigned number)
{
    // High byte first: 300 is 0x012C and gives 01 2C.
    return {0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number)};
}

// Nine bytes of payload behind the 16-byte header make 25, filled with zeros to 64. The header
// still says 9, so the link must cut the filler for the payload to equal numbered.
Bytes gatewayFrame(unsigned number)
{
    const Bytes payload = numbered(number);
    Bytes frame = test::ethernetFrame(kEthernetVethBroadcast, kEthernetVethGateway, 0xBABE, static_cast<unsigned>(payload.size()), payload);
    frame.resize(std::max<std::size_t>(frame.size(), 64), 0);
    return frame;
}

class EthernetVethTest : public test::LinkTest {
protected:
    void SetUp() override
    {
        const auto pair = test::VethPair::FromEnvironment();
        if (!pair) {
            GTEST_SKIP() << "needs the veth pair of the io/ethernet_veth test (root, iproute2)";
        }
        PcapWrapper::ResetForTests();
        if (!PcapWrapper::PcapInit()) {
            GTEST_SKIP() << "the capture library (Debian package libpcap0.8) is not installed";
        }
        veth = *pair;
        gateway = std::make_unique<test::VethGateway>(veth.gatewayEnd, 0xBABE);
        ASSERT_TRUE(gateway->Ok());
    }

    // Runs also after a skip in SetUp and after a test that moved the link away, hence the check.
    // The capture stops before the gateway and the library go.
    void TearDown() override
    {
        if (link) {
            link->Disconnect(false, false);
            link.reset();
        }
        gateway.reset();
        PcapWrapper::ResetForTests();
        test::LinkTest::TearDown();
    }

    void Open()
    {
        ConnectionSettings settings(utils::str2wstr(veth.linkEnd), CONNECTION_ETHERNET);
        settings.reliableUnrouted = false;
        // Matches the end of the gateway's address, 01:02; frames of another station would be
        // ignored.
        settings.ethernetSettings.gatewayID = 0x0102;
        link = QDPConnection::Make<RecordingEthernet>(settings, Environment());
        AdvanceOnSerial(QDPConnection::kConnectDelay);
    }

    static std::shared_ptr<HeaderMap> dataTo(unsigned node)
    {
        auto headers = std::make_shared<HeaderMap>();
        (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, node, false, 0);
        (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
        return headers;
    }

    test::VethPair veth;
    std::unique_ptr<test::VethGateway> gateway;
    std::shared_ptr<RecordingEthernet> link;
};

TEST_F(EthernetVethTest, TalksWithTheGatewayHeardFirst)
{
    Open();
    test::LogCapture log(-1);
    ASSERT_TRUE(gateway->Send(gatewayFrame(0)));
    ASSERT_TRUE(link->WaitForPayloads(1, test::kHangGuard));
    const auto texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Using destAddr=02:00:00:00:01:02"), texts.end());

    // What the link broadcast before it heard the gateway.
    while (gateway->Receive(0)) {
    }
    // The link's own requests may be among the frames received, so the checks are limited to size
    // and destination, which hold for them too.
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_TRUE(link->WriteMessage(dataTo(5), {static_cast<std::uint8_t>(i)}));
        const auto frame = gateway->Receive(10000);
        ASSERT_TRUE(frame);
        EXPECT_GE(frame->size(), 64u);
        EXPECT_EQ(Bytes(frame->begin(), frame->begin() + 6), Bytes(kEthernetVethGateway.begin(), kEthernetVethGateway.end()));
    }

    constexpr unsigned kStream = 300;
    for (unsigned i = 1; i <= kStream; ++i) {
        ASSERT_TRUE(gateway->Send(gatewayFrame(i)));
    }
    // One more than the stream, for frame 0 sent at the start; with it, the index of a payload
    // equals its number.
    ASSERT_TRUE(link->WaitForPayloads(kStream + 1, test::kHangGuard));
    const auto payloads = link->Payloads();
    for (unsigned i = 0; i <= kStream; ++i) {
        EXPECT_EQ(payloads[i], numbered(i)) << "frame " << i;
    }
}

TEST_F(EthernetVethTest, DisconnectEndsTheCaptureWhileTheGatewayFloods)
{
    Open();
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        for (unsigned i = 0; flooding; ++i) {
            gateway->Send(gatewayFrame(i & 0xFFFF));
        }
    });
    EXPECT_TRUE(link->WaitForPayloads(50, test::kHangGuard));
    link->Disconnect(false);
    // Counted once Disconnect has returned, with the flood still running: a capture that went on
    // reading would raise the count before the flood ends.
    const auto handedOver = link->Payloads().size();
    ASSERT_TRUE(gateway->Send(gatewayFrame(1)));
    flooding = false;
    flood.join();
    EXPECT_EQ(link->Payloads().size(), handedOver);
}

TEST_F(EthernetVethTest, ALinkReleasedOnItsCaptureThreadEndsThere)
{
    Open();
    // Queued listener calls may hold the link; once they are through, the reference moved into the
    // hook is the last one.
    FlushListeners();
    auto destroyed = RecordingEthernet::StopAndReleaseOnNextPayload(std::move(link));
    ASSERT_TRUE(gateway->Send(gatewayFrame(0)));
    EXPECT_EQ(destroyed.wait_for(test::kHangGuard), std::future_status::ready);
}

}  // namespace
}  // namespace tavorin
