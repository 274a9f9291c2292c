// The receiving side of the reliable transport: reassembly, window
// acknowledgements, repeated and competing sequence ids, abort and delivery,
// on a stepped clock.
#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::countStartingWith;
using test::hex;

// Each test feeds frames straight into one endpoint for node 5 and looks at the two things that
// come out at the fake link: the answers written back and the messages delivered. Time stands
// still unless a test moves it; Tick also runs ackCheck, which sends the timed acknowledgements
// and drops what is too old. Answers are compared as raw transport headers, so a test pins their
// number, order and content at once. Delivered messages and writes pile up on the link, so later
// checks count from an earlier position.
class TransportReceive : public ::testing::Test {
protected:
    void Take(const test::InFrame& frame) { EXPECT_TRUE(endpoint->Receive(frame.headers, frame.bytes)); }

    // Frame `index` of `frames` of the body, from node 5.
    void TakeFragment(std::uint8_t seqID, const Bytes& body, unsigned frames, unsigned index)
    {
        Take(test::Fragment(seqID, body, frames, index));
    }

    void TakeAll(std::uint8_t seqID, const Bytes& body, unsigned frames)
    {
        for (unsigned i = 0; i < frames; ++i) {
            TakeFragment(seqID, body, frames, i);
        }
    }

    // The transport headers of the answers written so far, from `from` on;
    // each goes back to node 5.
    std::vector<Bytes> Answers(std::size_t from = 0) const
    {
        std::vector<Bytes> answers;
        for (const auto& frame : test::Written(*link, from)) {
            EXPECT_EQ(frame.source, 0u);
            EXPECT_EQ(frame.dest, 5u);
            EXPECT_TRUE(frame.data.empty());
            answers.push_back(frame.header);
        }
        return answers;
    }

    void Tick(std::chrono::milliseconds step = 10ms)
    {
        // The clock goes first, because ackCheck judges ages by the time it finds.
        clock.Advance(step);
        endpoint->ackCheck();
    }

    test::SteppedClock clock;
    std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(L"COM7");
    std::shared_ptr<TransportHandler> endpoint = std::make_shared<TransportHandler>(link, 5, clock.HandStepped());
    const Bytes body121 = test::Body(121);
    // Eight frames fill two windows of four, whereas the two frames of body121 fit in one.
    const Bytes body8 = test::Body(8 * 100);
};

TEST_F(TransportReceive, FramesOutOfOrderAreReassembledAcknowledgedAndDeliveredOnce)
{
    TakeFragment(1, body121, 2, 1);
    // Frame 1 alone leaves the window incomplete, so nothing is answered before the timer.
    EXPECT_TRUE(Answers().empty());
    TakeFragment(1, body121, 2, 0);
    // The last byte has one bit per frame held: frames 0 and 1 give 1 + 2 = 03.
    EXPECT_EQ(Answers(), std::vector<Bytes>{hex("08 C1 03")});
    const auto delivered = test::Delivered(*link);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, body121);
    ASSERT_TRUE(AddressingProtocolHeader::getHeader(*delivered[0].headers));
    EXPECT_EQ(AddressingProtocolHeader::getHeader(*delivered[0].headers)->source, 5u);
}

TEST_F(TransportReceive, IncompleteWindowIsAcknowledgedEvery250Ms)
{
    TakeFragment(1, body121, 2, 0);
    Tick(249ms);
    EXPECT_TRUE(Answers().empty());
    Tick(1ms);
    EXPECT_EQ(Answers(), std::vector<Bytes>{hex("08 C1 01")});
    // The period starts anew with each acknowledgement: the first comes at 250 ms, the second at
    // 500 ms and not at 499.
    Tick(249ms);
    EXPECT_EQ(Answers().size(), 1u);
    Tick(1ms);
    EXPECT_EQ(Answers(), (std::vector<Bytes>{hex("08 C1 01"), hex("08 C1 01")}));
}

TEST_F(TransportReceive, RepeatedMessageIsAnsweredCompletedUntil2001MsAfterItsDelivery)
{
    TakeAll(1, body121, 2);
    TakeFragment(1, body121, 2, 0);
    EXPECT_EQ(Answers(1), std::vector<Bytes>{hex("10 41 02")});
    EXPECT_EQ(test::Delivered(*link).size(), 1u);
    // Exactly 2000 ms after delivery the id is still remembered. The repeat below does not renew
    // its age, as 1 ms later the same id counts as a new message.
    Tick(2000ms);
    TakeFragment(1, body121, 2, 0);
    EXPECT_EQ(Answers(2), std::vector<Bytes>{hex("10 41 02")});
    Tick(1ms);
    const auto before = link->Writes().size();
    TakeAll(1, body121, 2);
    EXPECT_EQ(Answers(before), std::vector<Bytes>{hex("08 C1 03")});
    EXPECT_EQ(test::Delivered(*link).size(), 2u);
}

// The timer sleeps while nothing is collected: the delivered id is forgotten
// by its age, not by a tick.
TEST_F(TransportReceive, RepeatedMessageAfter2001MsIsNewWithoutATickBetween)
{
    TakeAll(1, body121, 2);
    // Moves the clock without ackCheck, so Receive itself has to notice the age.
    clock.Advance(2001ms);
    const auto before = link->Writes().size();
    TakeAll(1, body121, 2);
    EXPECT_EQ(Answers(before), std::vector<Bytes>{hex("08 C1 03")});
    EXPECT_EQ(test::Delivered(*link).size(), 2u);
}

TEST_F(TransportReceive, RepeatedFrameOfACompleteWindowIsAcknowledgedAgain)
{
    for (unsigned i = 0; i < 4; ++i) {
        TakeFragment(1, body8, 8, i);
    }
    EXPECT_EQ(Answers(), std::vector<Bytes>{hex("08 C1 0F")});
    // The window is full and already acknowledged; repeating the answer lets a sender that missed
    // the first one go on.
    TakeFragment(1, body8, 8, 2);
    EXPECT_EQ(Answers(), (std::vector<Bytes>{hex("08 C1 0F"), hex("08 C1 0F")}));
    EXPECT_TRUE(test::Delivered(*link).empty());
}

TEST_F(TransportReceive, FrameOfAnotherSequenceIdIsAnsweredUnavailableWhileOneIsCollected)
{
    TakeFragment(4, body121, 2, 0);
    TakeFragment(5, body121, 2, 0);
    // The refusal carries the refused id 5, not the id 4 being collected.
    EXPECT_EQ(Answers(), std::vector<Bytes>{hex("10 45 03")});
    // The message of 4 stays.
    TakeFragment(4, body121, 2, 1);
    EXPECT_EQ(Answers(1), std::vector<Bytes>{hex("08 C4 03")});
    EXPECT_EQ(test::Delivered(*link).size(), 1u);
}

TEST_F(TransportReceive, UnfragmentedReliableFrameIsDeliveredAndAcknowledgedAtOnce)
{
    const Bytes body = test::Body(30);
    Take(test::DataFrame(TransportProtocolHeader(false, true, 3, 0, 1, 0, 0, 0), body));
    // No frame bits follow here, as there is only one frame to acknowledge.
    EXPECT_EQ(Answers(), std::vector<Bytes>{hex("08 43")});
    const auto delivered = test::Delivered(*link);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, body);
}

TEST_F(TransportReceive, UnreliableMessageIsDeliveredWithoutAnswers)
{
    for (unsigned i = 0; i < 2; ++i) {
        Take(test::Fragment(6, body121, 2, i, false));
    }
    // Two acknowledgement periods pass, so the silence is not just a timer that has not come due.
    Tick(500ms);
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(test::Delivered(*link).size(), 1u);
}

TEST_F(TransportReceive, TimerAcknowledgesTheFramesAWindowHolds)
{
    for (unsigned i = 0; i < 8; ++i) {
        if (i != 6) {
            TakeFragment(1, body8, 8, i);
        }
    }
    Tick(250ms);
    // Frames 0 to 3 fill the first window and are acknowledged at once as 0F. The second holds 4,
    // 5 and 7, its bits 0, 1 and 3, so 1 + 2 + 8 = 0B, and waits for the timer. The full window is
    // not acknowledged again.
    EXPECT_EQ(Answers(), (std::vector<Bytes>{hex("08 C1 0F"), hex("09 C1 0B")}));
}

TEST_F(TransportReceive, AbortAnswersAbortedDropsThePartialMessageAndEndsAtTheNextSequenceId)
{
    TakeFragment(2, body8, 8, 0);
    endpoint->AbortTransmission();
    Tick(250ms);
    // The abort replaces the window acknowledgement that would be due at 250 ms.
    EXPECT_EQ(Answers(), std::vector<Bytes>{hex("10 42 04")});
    Tick();
    // Dropped: the rest of the message no longer completes it.
    for (unsigned i = 1; i < 8; ++i) {
        TakeFragment(2, body8, 8, i);
    }
    EXPECT_TRUE(test::Delivered(*link).empty());

    // Counted from here because the late frames of id 2 may have been answered too.
    const auto before = link->Writes().size();
    Tick(20ms);
    TakeAll(3, body121, 2);
    EXPECT_EQ(Answers(before), std::vector<Bytes>{hex("08 C3 03")});
    EXPECT_EQ(test::Delivered(*link).size(), 1u);
}

TEST_F(TransportReceive, MessageIdleFor10001MsIsDropped)
{
    TakeFragment(1, body121, 2, 0);
    Tick(10000ms);
    // The message survives 10000 ms and is dropped at 10001, so the second frame finds nothing to
    // complete.
    Tick(1ms);
    TakeFragment(1, body121, 2, 1);
    EXPECT_TRUE(test::Delivered(*link).empty());

    // Clears what that lone frame began; a message of id 1 still being collected would make id 2
    // unavailable.
    Tick(10001ms);
    TakeFragment(2, body121, 2, 0);
    Tick(10000ms);
    TakeFragment(2, body121, 2, 1);
    EXPECT_EQ(test::Delivered(*link).size(), 1u);
}

TEST_F(TransportReceive, BodyWithADataTagReachesTheLinkWithItsItemList)
{
    Bytes body{0x06};
    const Bytes items = test::Body(200);
    body.insert(body.end(), items.begin(), items.end());
    TakeAll(1, body, 2);
    const auto delivered = test::Delivered(*link);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].headers->count(QDP), 1u);
    EXPECT_EQ(delivered[0].headers->count(AP), 1u);
    // The range starts after the tag byte, while the delivered bytes still include it; hence the +
    // 1 below.
    EXPECT_EQ(delivered[0].start, 1u);
    EXPECT_EQ(delivered[0].end, body.size());
    EXPECT_EQ(Bytes(delivered[0].bytes.begin() + 1, delivered[0].bytes.end()), items);
}

TEST_F(TransportReceive, MessageFromSourceZeroIsNotDelivered)
{
    test::LogCapture log(0);
    const auto fromComputer = std::make_shared<TransportHandler>(link, 0, clock.HandStepped());
    for (unsigned i = 0; i < 2; ++i) {
        auto frame = test::Fragment(1, body121, 2, i, true, 0);
        EXPECT_TRUE(fromComputer->Receive(frame.headers, frame.bytes));
    }
    // One line for two frames: the source is judged once per whole message, not per frame.
    EXPECT_EQ(countStartingWith(log.Texts(), "Source address is 0, ignoring message"), 1u);
    EXPECT_TRUE(test::Delivered(*link).empty());
}

TEST_F(TransportReceive, FramesOutsideTheMessageAreDroppedNotStored)
{
    test::LogCapture log(0);
    TakeFragment(1, body121, 2, 0);
    // Window 7 of a two-frame message.
    Take(test::DataFrame(TransportProtocolHeader(true, true, 1, 121, 2, 7, 3, 0), Bytes(61, 0xEE)));
    // Longer than the first frame.
    Take(test::DataFrame(TransportProtocolHeader(true, true, 1, 121, 2, 0, 1, 0), Bytes(300, 0xEE)));
    EXPECT_EQ(countStartingWith(log.Texts(), "Transport frame outside its message dropped"), 2u);
    // Dropped frames are not acknowledged, and the intact body below shows that none of their 0xEE
    // bytes replaced frame 0.
    EXPECT_TRUE(Answers().empty());
    TakeFragment(1, body121, 2, 1);
    const auto delivered = test::Delivered(*link);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, body121);
}

TEST_F(TransportReceive, TransportHeaderInsideADeliveredMessageIsRefused)
{
    // Gives the link a transport of its own, so that the nested frame is refused although
    // transport is enabled.
    link->EnableTransport(clock.HandStepped());
    // The body: the node's own address and a transport frame of it.
    const Bytes body = hex("02 00 00 00 00 05 04 00 43 01 02 03");
    test::LogCapture log(0);
    Take(test::DataFrame(TransportProtocolHeader(false, false, 3, 0, 1, 0, 0, 0), body));
    EXPECT_EQ(countStartingWith(log.Texts(), "Transport frame inside a delivered message, ignored"), 1u);
    link->StopTransport();
}

}  // namespace
}  // namespace tavorin
