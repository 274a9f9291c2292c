// The fake links' transport endpoints and the seeded wire that joins two
// fake links.
#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "io/headers/QDPHeader.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::hex;

TEST(FakeLinkTransport, EndpointsAreKeyedBySourceOrByDestWhenTheSourceIsZero)
{
    test::SteppedClock clock;
    const auto link = test::FakeLink::Create();
    // Without EnableTransport a lookup finds no endpoint and makes none; the same header gives one
    // as soon as it is enabled.
    EXPECT_FALSE(link->getTransportHandler(AddressingProtocolHeader(5, 0, false, 0)));
    link->EnableTransport(clock.HandStepped());
    const auto fromNode = link->getTransportHandler(AddressingProtocolHeader(5, 0, false, 0));
    ASSERT_TRUE(fromNode);
    EXPECT_EQ(fromNode->GetAddrID(), 5u);
    // Source 0 falls back to the destination, so this finds the endpoint made for source 5. In the
    // next lookup source 7 wins over destination 5.
    EXPECT_EQ(link->getTransportHandler(AddressingProtocolHeader(0, 5, false, 0)), fromNode);
    EXPECT_EQ(link->getTransportHandler(AddressingProtocolHeader(7, 5, false, 0))->GetAddrID(), 7u);
    EXPECT_EQ(link->Endpoint(5), fromNode);

    // The abort reaches the endpoint: its next answer is "Aborted".
    link->AbortTransmission(5);
    EXPECT_EQ(link->Aborted(), std::vector<unsigned>{5});
    const auto frame = test::Fragment(2, test::Body(121), 2, 0);
    fromNode->Receive(frame.headers, frame.bytes);
    clock.Advance(250ms);
    fromNode->ackCheck();
    const auto answers = test::Written(*link);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].header, hex("10 42 04"));

    link->StopTransport();
    EXPECT_FALSE(link->Endpoint(5));
    EXPECT_FALSE(link->getTransportHandler(AddressingProtocolHeader(5, 0, false, 0)));
}

class JoinedLinks : public ::testing::Test {
protected:
    // Writes `count` one-byte messages from the first link; returns what the
    // second received, by arrival.
    std::vector<Bytes> Carry(const test::WireImpairment& impairment, unsigned count)
    {
        // Links and wire are made anew on each call, so every run of a seed starts from the same
        // state; only the fixture's clock runs on from one call to the next.
        const auto first = test::FakeLink::Create(L"first");
        const auto second = test::FakeLink::Create(L"second");
        test::JoinedFakeLinks wire(first, second, impairment, clock.Function());
        auto headers = test::Addressed(5, 0);
        (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
        for (unsigned i = 0; i < count; ++i) {
            first->WriteMessage(headers, {static_cast<std::uint8_t>(i)});
        }
        // Twenty ticks of 10 ms give the frames 200 ms to arrive. A delay that outlasts them would
        // leave frames in flight and fail the check below.
        for (int tick = 0; tick < 20; ++tick) {
            clock.Advance(10ms);
            wire.DeliverDue();
        }
        EXPECT_EQ(wire.InFlight(), 0u);
        std::vector<Bytes> received;
        for (const auto& payload : second->Payloads()) {
            received.emplace_back(payload.bytes.begin() + payload.start, payload.bytes.begin() + payload.end);
        }
        return received;
    }

    test::SteppedClock clock;
};

TEST_F(JoinedLinks, CleanWireCarriesEveryFrameInOrder)
{
    const auto received = Carry({}, 5);
    EXPECT_EQ(received, (std::vector<Bytes>{{0}, {1}, {2}, {3}, {4}}));
}

TEST_F(JoinedLinks, FramesWaitForTheirDelay)
{
    const auto first = test::FakeLink::Create();
    const auto second = test::FakeLink::Create();
    test::JoinedFakeLinks wire(first, second, {1, 0, 0, 100, 30ms}, clock.Function());
    first->WriteMessage(test::Addressed(5, 0), {1});
    EXPECT_EQ(wire.DeliverDue(), 0u);
    // Nothing is due at 30 ms but the frame is at 61 ms, so its delay lies above 30 ms and ends by
    // 61 ms.
    clock.Advance(30ms);
    EXPECT_EQ(wire.DeliverDue(), 0u);
    clock.Advance(31ms);
    EXPECT_EQ(wire.DeliverDue(), 1u);
    EXPECT_EQ(second->PayloadCount(), 1u);
}

TEST_F(JoinedLinks, ImpairmentsFollowTheSeed)
{
    const test::WireImpairment impairment{3, 20, 20, 20, 20ms};
    const auto once = Carry(impairment, 100);
    // The second run starts 200 ms later on the clock, so equal results show that the outcome
    // hangs on the seed and not on absolute time.
    EXPECT_EQ(Carry(impairment, 100), once);
    EXPECT_NE(Carry({4, 20, 20, 20, 20ms}, 100), once);
    EXPECT_NE(once.size(), 100u);
    // The payloads count up from 0 to 99 and equal neighbours still pass as sorted, so a repeat
    // next to its original is not enough: a frame must have overtaken another.
    EXPECT_FALSE(std::is_sorted(once.begin(), once.end()));
}

}  // namespace
}  // namespace tavorin
