// The sending side of the reliable transport: frame layout, windows,
// retransmission, busy back-off and acknowledgements, on a stepped clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "TransportTestSupport.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::countStartingWith;
using test::OutFrame;

// Drives one endpoint for node 5 through a whole exchange on a clock that moves only in Tick.
// Transmit hands it a message, Answer plays the node's reply into Receive, Tick runs one retry
// pass and Frames takes apart what the fake link recorded. Time stands still between ticks, so the
// intervals checked are exact. Writes pile up over a test, so many tests count from an earlier
// position.
class TransportSend : public ::testing::Test {
protected:
    std::shared_ptr<HeaderMap> Transmit(std::size_t bodySize, bool reliable, bool expected = true)
    {
        auto headers = test::Addressed(0, 5);
        EXPECT_EQ(endpoint->Transmit(headers, test::Body(bodySize), reliable), expected);
        return headers;
    }

    // The node's answer, as the walk hands it over.
    void Answer(const TransportProtocolHeader& answer, unsigned source = 5)
    {
        auto headers = test::Addressed(source, 0);
        (*headers)[RTFP] = std::make_shared<TransportProtocolHeader>(answer);
        endpoint->Receive(headers, {});
    }

    // One retry-thread tick.
    void Tick(std::chrono::milliseconds step = 10ms)
    {
        // The clock moves before the pass, so the pass sees the new time. A long step is still a
        // single pass: Tick(1000ms) gives one chance to repeat a frame, not a hundred.
        clock.Advance(step);
        endpoint->retry();
    }

    std::vector<OutFrame> Frames(std::size_t from = 0) const { return test::Written(*link, from); }

    // The endpoint's clock function points into this object, and the endpoint's initializer uses
    // both clock and link, so these two must stay declared before it. Members are destroyed in
    // reverse order, so the clock also outlives the endpoint member.
    test::SteppedClock clock;
    std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(L"COM7");
    std::shared_ptr<TransportHandler> endpoint = std::make_shared<TransportHandler>(link, 5, clock.HandStepped());
};

// A body size with the split it must give: frames is the body divided by 120 and rounded up,
// frameSize the body divided by frames and rounded up. A body of 250 bytes needs 3 frames, and 250
// / 3 rounds up to 84.
struct Layout {
    std::size_t body;
    unsigned frames;
    std::size_t frameSize;
};

class TransportFrameLayout : public TransportSend, public ::testing::WithParamInterface<Layout> {};

TEST_P(TransportFrameLayout, BodyIsCutIntoEqualFramesOfAtMost120Bytes)
{
    const Layout layout = GetParam();
    Transmit(layout.body, true);
    const auto frames = Frames();
    // Two windows go out first.
    ASSERT_EQ(frames.size(), std::min(layout.frames, 8u));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& transport = *frames[i].transport;
        EXPECT_EQ(frames[i].data.size(), layout.frameSize);
        EXPECT_EQ(transport.fragmented, layout.frames > 1);
        EXPECT_EQ(transport.seqID, 1u);
        if (layout.frames > 1) {
            EXPECT_EQ(transport.fCount, layout.frames);
            EXPECT_EQ(transport.packetSize, layout.body);
            // A window holds four frames, so window and frame number together give the position in
            // the message: position 5 is window 1, frame 1.
            EXPECT_EQ(transport.wnd * 4u + transport.frm, i);
        }
    }
}

// The sizes sit on both sides of a step: 120 fits one frame and 121 does not, 240 fits two and 241
// needs three. 2047 is the largest body accepted, since 2048 is refused below.
INSTANTIATE_TEST_SUITE_P(Bodies, TransportFrameLayout,
                         ::testing::Values(Layout{100, 1, 100}, Layout{120, 1, 120}, Layout{121, 2, 61},
                                           Layout{240, 2, 120}, Layout{241, 3, 81}, Layout{250, 3, 84},
                                           Layout{357, 3, 119}, Layout{1000, 9, 112}, Layout{2047, 18, 114}));

TEST_F(TransportSend, RefusesWhatItCannotSend)
{
    test::LogCapture log(0);
    Transmit(2048, true, false);
    auto withoutAddress = std::make_shared<HeaderMap>();
    EXPECT_FALSE(endpoint->Transmit(withoutAddress, test::Body(10), true));
    EXPECT_FALSE(endpoint->Transmit(nullptr, test::Body(10), true));
    const auto texts = log.Texts();
    EXPECT_EQ(countStartingWith(texts, "Payload size too large."), 1u);
    // One line for the map without an address and one for the null map.
    EXPECT_EQ(countStartingWith(texts, "HeaderMap=nullptr or no AddressingProtocolHeader"), 2u);
    EXPECT_TRUE(link->Writes().empty());
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
}

TEST_F(TransportSend, TwoFramesOf121BytesCarryTheMessageLayoutAndOnePaddingByte)
{
    auto headers = test::Addressed(0, 5);
    (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    // The tag byte takes the body from 120 to 121 bytes, just past one frame. Two frames of 61
    // make 122 bytes, so one zero byte fills the end, and packetSize stays at 121 to mark where
    // the body stops.
    const Bytes payload = test::Body(120);
    ASSERT_TRUE(endpoint->Transmit(headers, payload, true));

    // The data tag leads the body: 121 bytes.
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 2u);
    for (unsigned k = 0; k < 2; ++k) {
        EXPECT_EQ(frames[k].source, 0u);
        EXPECT_EQ(frames[k].dest, 5u);
        EXPECT_EQ(frames[k].transport->fCount, 2u);
        EXPECT_EQ(frames[k].transport->packetSize, 121u);
        EXPECT_EQ(frames[k].transport->wnd, 0u);
        EXPECT_EQ(frames[k].transport->frm, k);
        EXPECT_EQ(frames[k].data.size(), 61u);
    }
    Bytes body = frames[0].data;
    body.insert(body.end(), frames[1].data.begin(), frames[1].data.end());
    EXPECT_EQ(body[0], 0x06);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), body.begin() + 1));
    EXPECT_EQ(body.back(), 0);

    // The caller's map keeps the addressing header and the message's
    // transport header, its sequence id not yet given out.
    ASSERT_EQ(headers->size(), 2u);
    const auto transport = TransportProtocolHeader::getHeader(*headers);
    ASSERT_TRUE(transport);
    // Both frames are already written at this point, yet the caller's header still reads 255, so
    // the id in use has to be read from the written frames.
    EXPECT_EQ(transport->seqID, 255u);
    EXPECT_EQ(transport->packetSize, 121u);
    EXPECT_TRUE(AddressingProtocolHeader::getHeader(*headers));
}

TEST_F(TransportSend, ShortMessageTravelsUnfragmentedAndThePlainAcknowledgementEndsIt)
{
    Transmit(120, true);
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].header, test::hex("00 41"));
    Answer(TransportProtocolHeader(1, 0));
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
    Tick(1000ms);
    EXPECT_EQ(link->Writes().size(), 1u);
}

TEST_F(TransportSend, LaterWindowsWaitForTheFirstToBeAcknowledged)
{
    Transmit(2047, true);
    ASSERT_EQ(Frames().size(), 8u);
    Tick();
    EXPECT_EQ(Frames().size(), 8u);
    // The mask 0x0F acknowledges all four frames of window 0. Its completion makes room for window
    // 2 while window 1 is still open, so two windows are in flight again.
    Answer(TransportProtocolHeader(1, 0, 0x0F, 0));
    const auto next = Frames(8);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].transport->wnd, 2u);
    EXPECT_EQ(next[0].transport->frm, 0u);
    EXPECT_EQ(next.size(), 4u);
}

TEST_F(TransportSend, UnreliableMessageGoesOutWholeOnceAndTheNextStartsAtTheNextPass)
{
    Transmit(2047, false);
    const auto first = Frames();
    // No acknowledgement is awaited, so the two-window limit does not apply and all 18 frames
    // leave within Transmit.
    ASSERT_EQ(first.size(), 18u);
    for (unsigned i = 0; i < 18; ++i) {
        EXPECT_EQ(first[i].transport->wnd * 4u + first[i].transport->frm, i);
        EXPECT_FALSE(first[i].transport->reliable);
    }
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
    Transmit(50, false);
    const auto second = Frames(18);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].transport->seqID, 2u);
    Tick(1000ms);
    EXPECT_EQ(link->Writes().size(), 19u);
}

// sendings counts the first transmission too: 6 is one sending and five repeats, 26 is one and
// twenty-five.
struct RetryCase {
    bool reprogramming;
    unsigned sendings;
};

class TransportRetries : public TransportSend, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(TransportRetries, UnansweredFramesGoOutEvery350MsUntilTheirRetriesAreUsedUp)
{
    test::LogCapture log(0);
    auto headers = test::Addressed(0, 5);
    if (GetParam().reprogramming) {
        (*headers)[RRP] = std::make_shared<RemoteReprogrammingProtocolHeader>(FIRMWARE_DATA, 0);
    }
    ASSERT_TRUE(endpoint->Transmit(headers, test::Body(2000), true));
    const auto start = clock.Now();
    for (int tick = 0; tick < 3000 && endpoint->PendingOutput() != 0; ++tick) {
        Tick();
    }
    EXPECT_EQ(endpoint->PendingOutput(), 0u);

    std::map<unsigned, unsigned> sent;
    for (const auto& frame : Frames()) {
        ++sent[frame.transport->wnd * 4u + frame.transport->frm];
    }
    // No answer opens a later window, so only the eight frames of the first two windows are sent.
    ASSERT_EQ(sent.size(), 8u);
    for (const auto& frame : sent) {
        EXPECT_EQ(frame.second, GetParam().sendings) << "frame " << frame.first;
    }
    // Given up at the first pass at least 350 ms after the last sending.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
    // Six sendings at 0, 350 and so on up to 1750 ms are followed by one more full wait, so the
    // message ends at 2100 ms. The 10 ms ticks hit these times exactly because 350 is a multiple
    // of 10.
    EXPECT_EQ(elapsed, 350ms * GetParam().sendings);
    const auto texts = log.Texts();
    // One frame out of retries ends the whole message, so the line appears once and not once for
    // each of the eight frames.
    EXPECT_EQ(countStartingWith(texts, "Number of retries exceeded for frame=FrameInfo state=1, "), 1u);
}

INSTANTIATE_TEST_SUITE_P(Messages, TransportRetries,
                         ::testing::Values(RetryCase{false, 6}, RetryCase{true, 26}));

TEST_F(TransportSend, RetransmissionsAre350MsApart)
{
    Transmit(100, true);
    // The interval runs from the last sending, and exactly 350 ms already counts as due: the
    // repeats fall at 350 and 700 ms.
    Tick(349ms);
    EXPECT_EQ(link->Writes().size(), 1u);
    Tick(1ms);
    EXPECT_EQ(link->Writes().size(), 2u);
    Tick(349ms);
    EXPECT_EQ(link->Writes().size(), 2u);
    Tick(1ms);
    EXPECT_EQ(link->Writes().size(), 3u);
}

TEST_F(TransportSend, SequenceIdsRunOneToFifteenThenZeroAndAreGivenWhenAMessageStarts)
{
    std::vector<unsigned> seqIDs;
    for (int message = 0; message < 17; ++message) {
        const auto before = link->Writes().size();
        Transmit(10, true);
        const auto frames = Frames(before);
        ASSERT_EQ(frames.size(), 1u);
        seqIDs.push_back(frames[0].transport->seqID);
        Answer(TransportProtocolHeader(frames[0].transport->seqID, 0));
    }
    EXPECT_EQ(seqIDs, (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}));

    // Queued behind another, a message has no sequence id yet.
    Transmit(10, true);
    const auto queued = Transmit(10, true);
    EXPECT_EQ(TransportProtocolHeader::getHeader(*queued)->seqID, 255u);
    EXPECT_EQ(endpoint->PendingOutput(), 2u);
    // The message in flight took id 2, following the 1 above. Its acknowledgement starts the
    // queued one within Receive, without a tick, and only then is id 3 given.
    Answer(TransportProtocolHeader(2, 0));
    EXPECT_EQ(Frames().back().transport->seqID, 3u);
}

TEST_F(TransportSend, AnswerForAnotherSequenceIdChangesNothingButAReliableErrorResetsIt)
{
    Transmit(100, true);
    {
        test::LogCapture log(0);
        Answer(TransportProtocolHeader(4, 0));
        EXPECT_EQ(countStartingWith(log.Texts(), "addrID=5, Wrong seqID: "), 1u);
    }
    EXPECT_EQ(endpoint->PendingOutput(), 1u);
    EXPECT_EQ(link->Writes().size(), 1u);
    Answer(TransportProtocolHeader(1, 0));
    EXPECT_EQ(endpoint->PendingOutput(), 0u);

    Transmit(100, true);
    test::LogCapture log(0);
    // This message runs under id 2. Service unavailable under the unused id 9 makes the endpoint
    // adopt 9, so the next repeat carries 9 and an acknowledgement for 9 ends the message.
    Answer(TransportProtocolHeader(9, TRANSPORT_SERVICE_UNAVAILABLE, 0));
    const auto texts = log.Texts();
    EXPECT_EQ(countStartingWith(texts, "addrID=5, Wrong seqID: "), 1u);
    EXPECT_EQ(countStartingWith(texts, "Reset seqID to 9"), 1u);
    Tick(350ms);
    EXPECT_EQ(Frames().back().transport->seqID, 9u);
    Answer(TransportProtocolHeader(9, 0));
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
}

// Answers about the message before come in after the next one started, as
// on a line that lost the first acknowledgement: the current message keeps
// its id. Under the old id the node would call it completed, undelivered.
TEST_F(TransportSend, LateErrorsForAnEndedMessageLeaveTheCurrentIdAlone)
{
    Transmit(100, true);
    Answer(TransportProtocolHeader(1, 0));
    Transmit(100, true);
    ASSERT_EQ(Frames().back().transport->seqID, 2u);
    {
        test::LogCapture log(0);
        // Id 1 belongs to the ended message, and id 9 comes with the completed error, so none of
        // the three may move the current id. In the test above, service unavailable under id 9 did
        // move it.
        Answer(TransportProtocolHeader(1, TRANSPORT_SEQ_ID_COMPLETED, 0));
        Answer(TransportProtocolHeader(1, TRANSPORT_SERVICE_UNAVAILABLE, 0));
        Answer(TransportProtocolHeader(9, TRANSPORT_SEQ_ID_COMPLETED, 0));
        const auto texts = log.Texts();
        EXPECT_EQ(countStartingWith(texts, "addrID=5, Wrong seqID: "), 3u);
        EXPECT_EQ(countStartingWith(texts, "Reset seqID"), 0u);
    }
    EXPECT_EQ(endpoint->PendingOutput(), 1u);
    Tick(350ms);
    EXPECT_EQ(Frames().back().transport->seqID, 2u);
    Answer(TransportProtocolHeader(2, 0));
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
}

TEST_F(TransportSend, ServiceUnavailableRepeatsAfterTheBackOffWhichDoublesAndAnAcknowledgementResets)
{
    Transmit(100, true);
    // Counted from the start, the sendings fall at 0, 25, 75 and 425 ms: a first busy answer waits
    // 25 ms, a second in a row 50, and without a further one the usual 350 applies.
    Answer(TransportProtocolHeader(1, TRANSPORT_SERVICE_UNAVAILABLE, 0));
    Tick(24ms);
    EXPECT_EQ(link->Writes().size(), 1u);
    Tick(1ms);
    ASSERT_EQ(link->Writes().size(), 2u);
    // Busy again: now 50 ms.
    Answer(TransportProtocolHeader(1, TRANSPORT_SERVICE_UNAVAILABLE, 0));
    Tick(49ms);
    EXPECT_EQ(link->Writes().size(), 2u);
    Tick(1ms);
    EXPECT_EQ(link->Writes().size(), 3u);
    // Not busy any more: 350 ms.
    Tick(349ms);
    EXPECT_EQ(link->Writes().size(), 3u);
    Tick(1ms);
    EXPECT_EQ(link->Writes().size(), 4u);
}

TEST_F(TransportSend, OfTwoFramesSentTogetherOnlyTheFirstIsRepeatedAtOnce)
{
    Transmit(121, true);
    // The busy answer brings only frame 0 forward, to 25 ms. Frame 1 keeps its own timer from time
    // 0 and is due at 350; frame 0, repeated at 25, would not be due again before 375.
    Answer(TransportProtocolHeader(1, TRANSPORT_SERVICE_UNAVAILABLE, 0));
    Tick(25ms);
    auto repeated = Frames(2);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].transport->frm, 0u);
    // The second waits for the 350 ms rule.
    Tick(324ms);
    EXPECT_EQ(Frames(2).size(), 1u);
    Tick(1ms);
    repeated = Frames(2);
    ASSERT_EQ(repeated.size(), 2u);
    EXPECT_EQ(repeated[1].transport->frm, 1u);

}

TEST_F(TransportSend, AnAcknowledgementSetsTheBackOffTo25Again)
{
    Transmit(121, true);
    Answer(TransportProtocolHeader(1, TRANSPORT_SERVICE_UNAVAILABLE, 0));
    Tick(25ms);
    ASSERT_EQ(Frames(2).size(), 1u);
    // Back-off 50 now; an acknowledgement of no frame makes it 25.
    Answer(TransportProtocolHeader(1, 0, 0x00, 0));
    const auto before = link->Writes().size();
    // Frame 1 was sent at 0 and frame 0 again at 25 ms, where the clock now stands. With a
    // back-off of 25 frame 1 is due and goes out inside Receive, without a tick; with 50 nothing
    // would be written.
    Answer(TransportProtocolHeader(1, TRANSPORT_SERVICE_UNAVAILABLE, 0));
    // Frame 1 is 25 ms old.
    const auto again = Frames(before);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].transport->frm, 1u);
}

TEST_F(TransportSend, FrameFromAnotherSourceIsRefused)
{
    test::LogCapture log(0);
    auto headers = test::Addressed(7, 0);
    (*headers)[RTFP] = std::make_shared<TransportProtocolHeader>(1, 0);
    EXPECT_FALSE(endpoint->Receive(headers, {}));
    EXPECT_EQ(countStartingWith(log.Texts(), "Addressing header source mismatch: addr->sourceID=7, expected=5"), 1u);
}

TEST_F(TransportSend, ClearedBitOfACompletedWindowSendsThatFrameAgain)
{
    Transmit(2047, true);
    Answer(TransportProtocolHeader(1, 0, 0x0F, 0));
    const auto before = link->Writes().size();
    // 0x0D is 1101 in binary: bit 1 is cleared, so frame 1 of window 0 counts as missing again
    // although the window was complete before.
    Answer(TransportProtocolHeader(1, 0, 0x0D, 0));
    const auto again = Frames(before);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].transport->wnd, 0u);
    EXPECT_EQ(again[0].transport->frm, 1u);
    // Acknowledging every window but that one leaves the message open.
    for (std::uint8_t w = 1; w < 5; ++w) {
        // The 18 frames fill windows 0 to 3 and leave frames 16 and 17 in window 4, so its full
        // mask is 0x03.
        Answer(TransportProtocolHeader(1, w, w == 4 ? 0x03 : 0x0F, 0));
    }
    EXPECT_EQ(endpoint->PendingOutput(), 1u);
    Answer(TransportProtocolHeader(1, 0, 0x0F, 0));
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
}

TEST_F(TransportSend, SeqIdCompletedEndsTheMessage)
{
    Transmit(2047, true);
    // Only 8 of the 18 frames have gone out, yet this answer ends the message without the rest.
    Answer(TransportProtocolHeader(1, TRANSPORT_SEQ_ID_COMPLETED, 0));
    EXPECT_EQ(endpoint->PendingOutput(), 0u);
}

}  // namespace
}  // namespace tavorin
