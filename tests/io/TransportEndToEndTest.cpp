// Two endpoints over two fake links joined back to back: the node side's
// endpoint of address 0 and the computer side's endpoint of node 5, through
// a wire that drops, duplicates, reorders and delays frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TransportTestSupport.h"
#include "io/AsyncThread.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::countStartingWith;

// A test transmits a body on one side, and the wire carries the frames and their acknowledgements
// between the two links. The parameterised tests run no real time: Step moves a shared clock,
// delivers what is due and calls both endpoints' timer methods itself, so a run can be repeated.
// The last test uses default options instead and leaves the timers to the endpoints' own threads.
// JoinedEndpoints ties the links and the wire together and stops both transports before the wire
// goes.
struct WireCase {
    const char* name;
    test::WireImpairment impairment;
};

class JoinedEndpoints {
public:
    JoinedEndpoints(const TransportHandlerOptions& options, test::JoinedFakeLinks::Clock clock,
                    test::WireImpairment impairment = {})
    {
        computer->EnableTransport(options);
        node->EnableTransport(options, 0u);
        wire = std::make_unique<test::JoinedFakeLinks>(computer, node, impairment, std::move(clock));
    }

    ~JoinedEndpoints()
    {
        // The endpoints' threads write to the wire.
        computer->StopTransport();
        node->StopTransport();
    }

    // The node's endpoint, sending as node 5.
    std::shared_ptr<TransportHandler> NodeSide()
    {
        // Source 5 and destination 0: the header is written from the sender's view, so the node's
        // endpoint is the one for address 0.
        return node->getTransportHandler(AddressingProtocolHeader(5, 0, false, 0));
    }
    // The computer's endpoint of node 5, sending from address 0.
    std::shared_ptr<TransportHandler> ComputerSide()
    {
        return computer->getTransportHandler(AddressingProtocolHeader(0, 5, false, 0));
    }

    const std::shared_ptr<test::FakeLink> computer = test::FakeLink::Create(L"computer");
    const std::shared_ptr<test::FakeLink> node = test::FakeLink::Create(L"node");
    std::unique_ptr<test::JoinedFakeLinks> wire;
};

class TransportEndToEnd : public ::testing::TestWithParam<WireCase> {
protected:
    // Both sides' timers in 10 ms steps until `done` (at most 60 s), then
    // 3 s more for late duplicates.
    template <class Done>
    void Run(Done done)
    {
        // 6000 steps of 10 ms make the 60 s limit; running out is not reported here but by the
        // assertions after Run.
        for (int tick = 0; tick < 6000 && !done(); ++tick) {
            Step();
        }
        // Another 300 steps, so that a message delivered twice shows up in the callers' counts.
        for (int tick = 0; tick < 300; ++tick) {
            Step();
        }
        // The wire did what the case asks.
        const auto counts = joined.wire->Impaired();
        const auto& impairment = GetParam().impairment;
        // Compares two truths, not amounts: a clean wire must impair nothing, and a lossy one must
        // have dropped at least one frame, or the case would prove nothing.
        EXPECT_EQ(counts.dropped > 0, impairment.dropPercent > 0);
        EXPECT_EQ(counts.duplicated > 0, impairment.duplicatePercent > 0);
        EXPECT_EQ(counts.reordered > 0, impairment.reorderPercent > 0);
    }

    void Step()
    {
        // Time moves first, so that frames delayed until now are delivered before the timers
        // decide what to repeat or acknowledge.
        clock.Advance(10ms);
        joined.wire->DeliverDue();
        for (const auto& endpoint : {joined.computer->Endpoint(5), joined.node->Endpoint(0)}) {
            // A side may have no endpoint for the other address, and then has no timers to run.
            if (endpoint) {
                endpoint->retry();
                endpoint->ackCheck();
            }
        }
        // Carries what retry and ackCheck have just written, if due, without waiting for the next
        // step.
        joined.wire->DeliverDue();
    }

    test::SteppedClock clock;
    // Must stay below the clock: it takes the clock's options when built, and the wire's lambda
    // reads the clock until joined is destroyed.
    JoinedEndpoints joined{clock.HandStepped(), [this] { return clock.Now(); }, GetParam().impairment};
    const Bytes body = test::Body(2047);
};

TEST_P(TransportEndToEnd, MessageFromTheNodeArrivesWholeAndOnce)
{
    ASSERT_TRUE(joined.NodeSide()->Transmit(test::Addressed(5, 0), body, true));
    Run([&] { return !test::Delivered(*joined.computer).empty(); });
    const auto delivered = test::Delivered(*joined.computer);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, body);
    // Nothing left pending means the acknowledgements came back through the wire too.
    EXPECT_EQ(joined.NodeSide()->PendingOutput(), 0u);
}

TEST_P(TransportEndToEnd, MessageFromTheComputerIsAcknowledgedAndReassembledOnce)
{
    test::LogCapture log(0);
    const auto endpoint = joined.ComputerSide();
    ASSERT_TRUE(endpoint->Transmit(test::Addressed(0, 5), body, true));
    Run([&] { return endpoint->PendingOutput() == 0; });
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
    const auto texts = log.Texts();
    // The node does not deliver a message from address 0, so this log line stands in for the
    // delivery: exactly one means reassembled once.
    EXPECT_EQ(countStartingWith(texts, "Source address is 0, ignoring message"), 1u);
    EXPECT_EQ(countStartingWith(texts, "Number of retries exceeded"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Wires, TransportEndToEnd,
    ::testing::Values(WireCase{"Clean", {}}, WireCase{"Loss20", {7, 20, 0, 0, 0ms}},
                      WireCase{"DuplicatesReordered", {11, 0, 30, 30, 40ms}}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

// The one test with the real retry threads and the system clock.
TEST(TransportRetryThreads, DeliverAMessageAndStopWithTheirEndpoints)
{
    auto joined = std::make_unique<JoinedEndpoints>(TransportHandlerOptions{},
                                                    [] { return std::chrono::system_clock::now(); });
    const Bytes body = test::Body(2047);
    const auto sender = joined->NodeSide();
    ASSERT_TRUE(sender->Transmit(test::Addressed(5, 0), body, true));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        joined->wire->DeliverDue();
        // Checked after delivering, so an acknowledgement just handed over ends the loop; past the
        // deadline the assertions below fail instead of the test hanging.
        if (sender->PendingOutput() == 0 || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        joined->wire->WaitForFrames(20ms);
    }
    const auto delivered = test::Delivered(*joined->computer);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, body);
    EXPECT_EQ(sender->PendingOutput(), 0u);

    const auto names = AsyncThread::GivenNames();
    // Both sides run a retry thread, the computer's for node 5 and the node's for address 0.
    EXPECT_NE(std::find(names.begin(), names.end(), L"RTFP retry 5-computer"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"RTFP retry 0-node"), names.end());

    test::LogCapture log(1);
    joined->computer->StopTransport();
    const auto texts = log.Texts();
    const auto at = [&](const std::string& text) {
        // A missing text gives texts.size(), so the three comparisons below prove both the order
        // and that every line was logged.
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    const auto stopping = at("Stopping transportHandler for serial=computer, addrID=5");
    // The thread's last line must fall between the two others: stopping waits for the thread to
    // finish.
    const auto finished = at("Thread finished, serial=computer, addrID=5");
    const auto stopped = at("Stopped transportHandler for serial=computer, addrID=5");
    EXPECT_LT(stopping, finished);
    EXPECT_LT(finished, stopped);
    EXPECT_LT(stopped, static_cast<std::ptrdiff_t>(texts.size()));
}

}  // namespace
}  // namespace tavorin
