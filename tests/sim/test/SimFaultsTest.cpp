/*
 * Checks the fault injection of the simulated device: frames dropped, corrupted, swapped,
 * duplicated, preceded by noise or cut into chunks, and requests lost or answered late. Most tests
 * set a fault on a device, let it send into a capturing transport, then parse the captured bytes
 * and compare what survives with an exact expectation. One test calls the fault object directly
 * with a plain byte frame. Faults are set before the traffic they should affect, because their
 * counts run from the frames that pass afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

constexpr unsigned kFrames = 12;

// The sequence numbers of the data frames of a stream, in order.
std::vector<std::uint32_t> SequenceNumbers(const ParsedStream& stream)
{
    std::vector<std::uint32_t> numbers;
    for (const auto& payload : stream.payloads) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        // Turns the header's number into a 1-based frame number: 320 / 40 - 7 is 1 and 360 / 40 -
        // 7 is 2. The arithmetic is unsigned, so a number below 280 would wrap to a huge value and
        // fail the comparison.
        numbers.push_back(FrameEncapsulationHeader::getHeader(*headers)->sn / 40 - 7);
    }
    return numbers;
}

struct FaultRow {
    // Becomes the suffix of the test's name, so it must be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    std::function<void(SimFaults&)> set;
    // Frame numbers (1-based) that arrive intact, in order.
    std::vector<std::uint32_t> arriving;
    // Frames the parser is expected to refuse. A dropped frame does not count here, as none of its
    // bytes arrive.
    unsigned rejected;
};

// Gives 1 to kFrames without the skipped numbers: Range({5, 10}) leaves ten numbers, Range({}) all
// twelve.
std::vector<std::uint32_t> Range(std::initializer_list<std::uint32_t> skipped)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t k = 1; k <= kFrames; ++k) {
        if (std::find(skipped.begin(), skipped.end(), k) == skipped.end()) {
            numbers.push_back(k);
        }
    }
    return numbers;
}

class SimFaultTest : public ::testing::TestWithParam<FaultRow> {
protected:
    // Builds a new device on each call, so the fault counters and the random state start afresh
    // and two runs with one seed can be compared. The fault is set before the transport is
    // attached and any step is taken, so that frame 1 is already subject to it.
    std::vector<std::uint8_t> Run(std::uint32_t seed)
    {
        SimDevice::Options options;
        options.seed = seed;
        const auto device = StreamingDevice(options);
        GetParam().set(device->Faults());
        auto transport = std::make_shared<CaptureTransport>();
        device->Attach(transport);
        device->Step(kFrames);
        return transport->Take();
    }
};

TEST_P(SimFaultTest, DoesWhatItSaysTheSameForTheSameSeed)
{
    const auto stream = Run(7);
    const auto parsed = ParseFrames(stream);
    EXPECT_EQ(GetParam().arriving, SequenceNumbers(parsed));
    EXPECT_EQ(GetParam().rejected, parsed.rejected);
    // Compares raw bytes rather than parsed frames, so noise and corrupted bytes must also repeat
    // for the same seed.
    EXPECT_EQ(stream, Run(7));
}

// The expectations follow from twelve frames sent. Corrupting every 4th damages 4, 8 and 12, which
// arrive but are refused, hence 3 rejected. Noise must cost no frame and raise no rejection, and
// dropping every Config frame must leave the data frames alone.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimFaultTest,
    ::testing::Values(
        FaultRow{"None", [](SimFaults&) {}, Range({}), 0},
        FaultRow{"DropNext", [](SimFaults& f) { f.At(Direction::Send, FrameKind::Data).dropNext = 2; },
                 Range({1, 2}), 0},
        FaultRow{"DropEvery", [](SimFaults& f) { f.At(Direction::Send).dropEvery = 5; }, Range({5, 10}), 0},
        FaultRow{"CorruptEvery", [](SimFaults& f) { f.At(Direction::Send).corruptEvery = 4; }, Range({4, 8, 12}),
                 3},
        FaultRow{"Swap", [](SimFaults& f) { f.At(Direction::Send).swapNext = 1; },
                 {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
        FaultRow{"Duplicate", [](SimFaults& f) { f.At(Direction::Send).duplicateNext = 1; },
                 {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
        FaultRow{"Noise", [](SimFaults& f) { f.At(Direction::Send).noiseEvery = 3; }, Range({}), 0},
        FaultRow{"AnswersOnly", [](SimFaults& f) { f.At(Direction::Send, FrameKind::Config).dropEvery = 1; },
                 Range({}), 0}),
    [](const ::testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

TEST(SimFaults, NoiseStaysInItsRangeAndChunksDeliverTheSameBytes)
{
    SimFaults plain(3);
    const std::vector<std::uint8_t> frame(40, 0x55);
    const auto whole = plain.Send(FrameKind::Data, frame, 5, 30);
    ASSERT_EQ(1u, whole.size());

    // Same seed and same arguments as the plain object, so that chunking is the only difference
    // between the two outputs.
    SimFaults chunked(3);
    chunked.SetChunking(3);
    std::vector<std::uint8_t> joined;
    for (const auto& write : chunked.Send(FrameKind::Data, frame, 5, 30)) {
        EXPECT_LE(write.size(), 3u);
        EXPECT_FALSE(write.empty());
        joined.insert(joined.end(), write.begin(), write.end());
    }
    EXPECT_EQ(whole[0], joined);

    SimFaults noisy(3);
    auto& settings = noisy.At(Direction::Send);
    settings.noiseEvery = 1;
    settings.noiseLength = 50;
    const auto noise = noisy.Send(FrameKind::Data, frame, 5, 30);
    // The 50 noise bytes and the 40 of the frame come in one write, noise first, which is why the
    // loop looks at the first 50 bytes.
    ASSERT_EQ(90u, noise[0].size());
    for (std::size_t k = 0; k < 50; ++k) {
        EXPECT_GE(noise[0][k], 0x40);
        EXPECT_LE(noise[0][k], 0x7F);
    }
}

TEST(SimFaults, ChunkedStreamsParseAsTheWholeOne)
{
    // A chunk size of 0 leaves each frame in one write, so five steps give five writes; a size of
    // 4 must give more writes but the same bytes once joined.
    auto run = [](unsigned chunk) {
        const auto device = StreamingDevice();
        device->Faults().SetChunking(chunk);
        auto transport = std::make_shared<CaptureTransport>();
        device->Attach(transport);
        device->Step(5);
        return transport->TakeWrites();
    };
    const auto whole = run(0);
    const auto chunks = run(4);
    EXPECT_EQ(5u, whole.size());
    EXPECT_GT(chunks.size(), whole.size());
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
    for (const auto& w : whole) {
        a.insert(a.end(), w.begin(), w.end());
    }
    for (const auto& w : chunks) {
        b.insert(b.end(), w.begin(), w.end());
    }
    EXPECT_EQ(a, b);
}

class SimReceiveFaultTest : public ::testing::Test {
protected:
    SimReceiveFaultTest()
    {
        SimDevice::Options options;
        // A clock that stands still keeps the answers independent of real time.
        options.clock = [] { return std::uint64_t{0}; };
        device = std::make_unique<SimDevice>(options);
        SimNodeSpec node;
        node.address = 5;
        node.config = DefaultSampling();
        device->AddNode(node);
        device->Attach(transport);
    }
    // Returns only what this request brought about, since Take empties the capture.
    std::vector<std::vector<std::uint8_t>> Exchange(const std::string& frame)
    {
        device->Receive(Hex(frame));
        return ParseFrames(transport->Take()).payloads;
    }

    // Initialised here because the constructor body already attaches it to the device; member
    // initialisers run before that body.
    std::shared_ptr<CaptureTransport> transport = std::make_shared<CaptureTransport>();
    std::unique_ptr<SimDevice> device;
};

const char* const kRequest = "01 2F 04 00 09 02 00 FF FF 00 00 06 02 92 65 FF 03 00 00 00";

TEST_F(SimReceiveFaultTest, ALostRequestIsNotAnswered)
{
    // The count of 1 is used up by the first request, so the same request sent again gets its
    // answer.
    device->Faults().At(Direction::Receive, FrameKind::Config).dropNext = 1;
    EXPECT_TRUE(Exchange(kRequest).empty());
    EXPECT_EQ(1u, Exchange(kRequest).size());
}

TEST_F(SimReceiveFaultTest, ServiceUnavailableAnswersAReliableMessage)
{
    // Applies to one message only: the first request gets a single frame back, the repeated one
    // the usual two.
    device->Faults().SetServiceUnavailable(1);
    const auto answers = Exchange(kReliableRequest);
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(Hex("02 00 00 00 00 05 04 10 41 03"), answers[0]);
    EXPECT_EQ(2u, Exchange(kReliableRequest).size());
}

TEST_F(SimReceiveFaultTest, DelayedAcknowledgementsGoOutWhenReleased)
{
    // Holds back one of the two frames a reliable request normally brings, so one arrives at once
    // and the other only after ReleaseAcks.
    device->Faults().SetDelayAcks(true);
    const auto answers = Exchange(kReliableRequest);
    ASSERT_EQ(1u, answers.size());
    device->ReleaseAcks();
    const auto released = ParseFrames(transport->Take()).payloads;
    ASSERT_EQ(1u, released.size());
    EXPECT_EQ(Hex("02 00 00 00 00 05 04 08 41"), released[0]);
}

// Set as simnode's --drop-every sets it, every k-th frame of each kind is
// lost: answers and the transport's acknowledgements as well as samples.
class SimDropEveryTest : public SimDeviceFixture {};

TEST_F(SimDropEveryTest, AnswersAndAcknowledgementsAreDroppedLikeSamples)
{
    SimDevice::Options options;
    options.streamAtOnce = true;
    Make(options);
    AddNode(5);
    // Set without a frame kind, yet counted for each kind separately. Four frames of each kind
    // therefore leave two of each; one shared counter over alternating acknowledgements and
    // answers would lose all of one kind and none of the other.
    device->Faults().At(Direction::Send).dropEvery = 2;
    std::map<std::string, unsigned> arrived;
    const auto count = [&](const std::vector<std::vector<std::uint8_t>>& payloads) {
        for (const auto& payload : payloads) {
            auto headers = std::make_shared<HeaderMap>();
            const unsigned end =
                GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
            // The parser returns the offset where the headers end. A transport header with nothing
            // behind it is a bare acknowledgement, while one followed by data carries an answer.
            const bool acknowledgement = headers->count(RTFP) != 0 && end >= payload.size();
            ++arrived[headers->count(FEP) != 0  ? "samples"
                      : acknowledgement         ? "acknowledgements"
                                                : "answers"];
        }
    };
    for (std::uint8_t seqID = 1; seqID <= 4; ++seqID) {
        const auto request = Carried(std::make_shared<ServiceProtocolHeader>(SERVICE_DEVICE, 3,
                                                                             std::vector<std::uint8_t>{}, seqID, 1),
                                     {});
        count(Exchange(TransportFrame(5, request, true, seqID)));
    }
    device->Step(4);
    count(ParseFrames(transport->Take()).payloads);
    // A kind that never arrived would have no entry in the map, so losing it entirely fails the
    // comparison too.
    EXPECT_EQ(arrived, (std::map<std::string, unsigned>{{"acknowledgements", 2}, {"answers", 2}, {"samples", 2}}));
}

}  // namespace
}  // namespace tavorin::sim::test
