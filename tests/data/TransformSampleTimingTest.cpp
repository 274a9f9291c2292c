// Sample timing: derived timing per node, the frame rules of the three
// clocks, timestamps, loss accounting and the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "data/TransformSample.h"
#include "support/LogCapture.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::radioConfig;
using test::timedConfig;
using test::versionResponse;

// The log lines expected below spell this address out, as in "addrID=5", so another value here
// needs those strings changed too. Some tests use the next address as a second node.
constexpr unsigned kTransformSampleTimingNode = 5;
// With hardware 11 a node gets a time offset of -0.005 s, one sample at 200 per second, and a tick
// offset of -73000; HardwareOffsetsOnlyForValidTiming pins both.
constexpr std::uint32_t kHardwareMini = 11;
// A node that reports hardware 4 is taken for a gateway, so that a node without a radio record of
// its own takes over its slots.
constexpr std::uint32_t kHardwareGateway = 4;

// Matches part of a line, so an expected string need not know what surrounds it in the log. An
// empty `wanted` would be found in the first captured line, which is why callers that expect
// silence search for a fixed fragment and expect false.
bool containsLine(const std::vector<std::string>& texts, const std::string& wanted)
{
    for (const auto& text : texts) {
        if (text.find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A node with radio and global records, a version response and a frame
// seen, so its timing is valid.
std::shared_ptr<TransformSample> timedNode(std::uint32_t hardware, std::shared_ptr<TavorinConfig> config = timedConfig())
{
    auto transformer = std::make_shared<TransformSample>(L"COM3", CONNECTION_SERIAL);
    transformer->updateConfig(kTransformSampleTimingNode, config);
    transformer->setServiceInfo(kTransformSampleTimingNode, versionResponse(hardware));
    // Called for its effect on the transformer, the returned settings are dropped. It has to come
    // last: with configuration and identity in place this frame makes the timing valid, and the
    // result is cached here. ValidTimingIsCachedUntilCleared relies on that, since it replaces the
    // configuration straight afterwards and still reads 40 slots.
    transformer->getTimingSettings(kTransformSampleTimingNode, 4, 1042);
    return transformer;
}

TEST(TransformSampleTiming, DefaultsWithoutConfigurationAreDerivedEachCall)
{
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    const TimingInfo info = transformer.getTimingInfo(kTransformSampleTimingNode);
    // The defaults agree with one another: 40 slots at 2000 frames per second make a cycle of 20
    // ms, and 200 samples per second put 4 samples into it.
    EXPECT_EQ(info.frameRate, 2000);
    EXPECT_EQ(info.nSlots, 40u);
    EXPECT_EQ(info.sampleRate, 200);
    EXPECT_EQ(info.frameSize, 4u);
    EXPECT_TRUE(info.useTickTiming);
    EXPECT_FALSE(info.valid);
    // The node has already been asked once and answered 40 slots. Had that answer been kept, the
    // 20 slots of this record would stay unseen.
    transformer.updateConfig(kTransformSampleTimingNode, radioConfig(20));
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleTimingNode).nSlots, 20u) << "not cached while not valid";
}

// The timing most tests start from: a cycle of 40 / 2000 = 0.02 s, ten frames per sample and so
// four samples per cycle. `valid` keeps its default, false; tests that need left-out samples or
// valid timestamps set it themselves.
TimingInfo rates(bool tickTiming, bool v2, double tickOffset = 0)
{
    TimingInfo info;
    info.useTickTiming = tickTiming;
    info.useV2Timing = v2;
    info.nSlots = 40;
    info.frameRate = 2000;
    info.sampleRate = 200;
    info.tickOffset = tickOffset;
    return info;
}

// `countIn` and `countOut` are the sample count before and after the call, because the function
// under test takes it by reference. V1 and V2 replace it by the samples of a cycle, the slot rule
// leaves it as it came.
struct FrameCase {
    const char* name;
    TimingInfo info;
    std::uint32_t frame;
    std::uint32_t countIn;
    double time;
    std::uint32_t countOut;
    double tolerance;
};

// Works on its own copy, so one base timing can be varied several times within a table without the
// variants affecting each other.
TimingInfo with(TimingInfo info, double frameRate, double sampleRate, std::uint32_t slots)
{
    info.frameRate = frameRate;
    info.sampleRate = sampleRate;
    info.nSlots = slots;
    return info;
}

// The slot rule goes back to the start of the cycle and then by the given samples: 1234 becomes
// 1200, 0.6 s, less 4 / 200 = 0.02 s gives 0.58. V1 goes back nSlots + 2 frames and takes whole
// samples: 1042 - 42 = 1000 is sample 100, 0.5 s. Below 42 the subtraction wraps in 32 bits: 10 -
// 42 becomes 4294967264, that is 429496726 whole samples or 2147483.63 s.
TEST(TransformSampleTiming, FrameRules)
{
    // V2 lands three cycles back: 1200 - 120 = 1080 frames are 0.54 s, and 1210 gives one sample
    // more. A zero rate gives time 0 instead of a division by zero, and clears the count except
    // under the slot rule. Zero slots leave no cycle to round to: the slot rule takes 1234 / 2000
    // - 0.02 = 0.597, and V2 rounds 123.4 samples up to 124, 0.62 s.
    const FrameCase cases[] = {
        {"slot rule", rates(false, false), 1234, 4, 0.58, 4, 1e-12},
        {"slot rule keeps the count", rates(false, false), 1200, 0, 0.6, 0, 1e-12},
        {"V1", rates(true, false), 1042, 0, 0.5, 4, 1e-12},
        {"V1 with tick offset", rates(true, false, -73000), 1042, 0, 0.5, 4, 1e-12},
        {"V1 wraps below nSlots + 2", rates(true, false), 10, 0, 2147483.63, 4, 1e-6},
        {"V2", rates(true, true), 1200, 0, 0.54, 4, 1e-12},
        {"V2 inside a cycle", rates(true, true), 1210, 0, 0.545, 4, 1e-12},
        {"zero frame rate", with(rates(true, false), 0, 200, 40), 1042, 9, 0, 0, 0},
        {"zero sample rate", with(rates(true, true), 2000, 0, 40), 1200, 9, 0, 0, 0},
        {"zero rate, slot rule", with(rates(false, false), 2000, 0, 40), 1200, 9, 0, 9, 0},
        {"zero slots, slot rule", with(rates(false, false), 2000, 200, 0), 1234, 4, 0.597, 4, 1e-12},
        {"zero slots, V2", with(rates(true, true), 2000, 200, 0), 1234, 0, 0.62, 0, 1e-12},
    };
    const TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    for (const auto& c : cases) {
        // A fresh variable for each case, since the call may write to it and the table is const.
        std::uint32_t count = c.countIn;
        const double time = transformer.getTimestampFromFrameNumber(c.frame, c.info, count);
        EXPECT_NEAR(time, c.time, c.tolerance) << c.name;
        EXPECT_EQ(count, c.countOut) << c.name;
    }
}

TEST(TransformSampleTiming, SampleNumberConversions)
{
    const TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    const TimingInfo v1 = rates(true, false);
    EXPECT_EQ(transformer.getTimestampFromSampleCount(300, v1), 1.5);
    // (1042 - 42) / 10 frames per sample = 100, the same sample that the V1 case of FrameRules
    // puts at 0.5 s.
    EXPECT_EQ(transformer.frameNumberToSampleCount(1042, v1), 100u);
    // Without a sample rate both directions give 0 rather than dividing by it.
    EXPECT_EQ(transformer.frameNumberToSampleCount(1042, with(v1, 2000, 0, 40)), 0u);
    EXPECT_EQ(transformer.getTimestampFromSampleCount(300, with(v1, 2000, 0, 40)), 0);

    // Back and forth: the frame found times its first sample at the count.
    const std::uint32_t frame = transformer.sampleCountToFrameNumber(100, 2, v1);
    std::uint32_t count = 0;
    // The frame must lie in the slot asked for, 2, whatever cycle it falls into; the time check
    // below then settles the cycle, as sample 100 belongs at 0.5 s.
    EXPECT_EQ(frame % 40, 2u);
    EXPECT_NEAR(transformer.getTimestampFromFrameNumber(frame, v1, count), 0.5, 1e-12);
    EXPECT_NE(count, 0u);

    struct Case {
        const char* name;
        TimingInfo info;
        std::uint32_t samples;
        std::uint8_t slot;
        std::uint32_t frame;
    };
    // At ten frames per sample, sample 100 stands at frame 1000. In the first case the result,
    // 1043, lies in slot 3 of its cycle (1043 % 40 = 3). With zero slots there is no cycle to
    // align to, and with zero rates nothing but the slot number is left.
    const Case cases[] = {
        {"slot rule gives the base frame", rates(false, false), 100, 3, 1043},
        {"zero slots", with(rates(false, false), 2000, 200, 0), 100, 0, 1001},
        {"zero rates", with(rates(true, false), 0, 0, 40), 100, 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transformer.sampleCountToFrameNumber(c.samples, c.slot, c.info), c.frame) << c.name;
    }
}

TEST(TransformSampleTiming, HardwareOffsetsOnlyForValidTiming)
{
    struct Case {
        const char* name;
        std::uint32_t hardware;
        double timeOffset;
        double tickOffset;
        bool v2;
    };
    // Hardware 32 is the one case here that switches to V2, and its offset is 42 samples at 200
    // per second, -0.21 s. Hardware 64 must behave exactly as hardware 11. Hardware 10 has a tick
    // offset without a time offset, so the two are looked up independently.
    const Case cases[] = {
        {"hardware 32", 32, -42.0 / 200, 0, true},
        {"mini", kHardwareMini, -0.005, -73000, false},
        {"V family", 64, -0.005, -73000, false},
        {"hardware 10", 10, 0, 5000, false},
        {"hardware 1", 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto transformer = timedNode(c.hardware);
        const TimingInfo info = transformer->getTimingInfo(kTransformSampleTimingNode);
        EXPECT_TRUE(info.valid) << c.name;
        EXPECT_DOUBLE_EQ(info.timeOffset, c.timeOffset) << c.name;
        EXPECT_EQ(info.tickOffset, c.tickOffset) << c.name;
        EXPECT_EQ(info.useV2Timing, c.v2) << c.name;
    }
    // The same steps as in timedNode but without the version response, so the missing identity
    // alone must keep the timing from being valid and the offsets at zero.
    TransformSample unknown(L"COM3", CONNECTION_SERIAL);
    unknown.updateConfig(kTransformSampleTimingNode, timedConfig());
    unknown.getTimingSettings(kTransformSampleTimingNode, 4, 1042);
    const TimingInfo info = unknown.getTimingInfo(kTransformSampleTimingNode);
    EXPECT_FALSE(info.valid) << "hardware type unknown";
    EXPECT_EQ(info.timeOffset, 0);
}

TEST(TransformSampleTiming, ValidTimingIsCachedUntilCleared)
{
    const auto transformer = timedNode(kHardwareMini);
    // A new configuration does not touch an entry that is already cached. The reads below tell old
    // from new by the slots: 40 from timedNode, 20 from this record.
    transformer->updateConfig(kTransformSampleTimingNode, radioConfig(20));
    EXPECT_EQ(transformer->getTimingInfo(kTransformSampleTimingNode).nSlots, 40u);
    transformer->setUseSampleCount(kTransformSampleTimingNode, false);
    EXPECT_EQ(transformer->getTimingInfo(kTransformSampleTimingNode).nSlots, 40u) << "the same value keeps the cache";
    transformer->setUseSampleCount(kTransformSampleTimingNode, true);
    EXPECT_EQ(transformer->getTimingInfo(kTransformSampleTimingNode).nSlots, 20u) << "a new value drops it";

    transformer->updateConfig(kTransformSampleTimingNode, radioConfig(10));
    // No record change and no new flag drops the entry this time, so the clearing must do it. The
    // argument is 0xFFFF, not the node's own address, and the entry of node 5 has to go all the
    // same.
    transformer->clearCachedInfo(0xFFFF);
    EXPECT_EQ(transformer->getTimingInfo(kTransformSampleTimingNode).nSlots, 10u);
}

// The gateway is looked for once per change of the node tables, so each kind
// of change must be seen: a gateway's radio record, its identity, its removal.
TEST(TransformSampleTiming, ANodeWithoutRadioFollowsItsGateway)
{
    constexpr unsigned kGateway = 9;
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    // A global record alone gives the node a configuration without slots of its own, which is what
    // sends the lookup to a gateway.
    auto global = std::make_shared<TavorinConfig>();
    global->AddConfig(test::globalRecord());
    transformer.updateConfig(kTransformSampleTimingNode, global);
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleTimingNode).nSlots, 40u) << "the default record";

    transformer.updateConfig(kGateway, radioConfig(20));
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleTimingNode).nSlots, 40u) << "not known as a gateway yet";
    transformer.setServiceInfo(kGateway, versionResponse(kHardwareGateway));
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleTimingNode).nSlots, 20u) << "identity arrived";
    transformer.updateConfig(kGateway, radioConfig(10));
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleTimingNode).nSlots, 10u) << "new radio record";
    // With the gateway gone the node must return to the default of 40 slots. An answer of 10 would
    // mean that the gateway found earlier is still being used.
    transformer.removeNode(kGateway, false);
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleTimingNode).nSlots, 40u) << "gateway forgotten";
}

// `time` is the second sample's time, after a first one at 1.0. `level` is the log detail to
// capture at, and an empty `line` means that no line about the node may appear at that level.
struct LossCase {
    const char* name;
    double time;
    std::uint32_t lost;
    int level;
    std::string line;
};

TEST(TransformSampleTiming, LossDuplicatesAndRollbacks)
{
    // A sample lasts 0.005 s, so the step from 1.0 to 1.02 is four samples long and three are
    // missing in between; 1.005 is the direct successor. Going back is never a loss: the same time
    // logs a duplicate, 0.5 s earlier a small rollback, and 2 s earlier nothing, even at detail
    // level 3.
    const LossCase cases[] = {
        {"gap", 1.02, 3, 1, "lost samples: addrID=5, lostSamples=3, timestamp=01.02, sn=77"},
        {"next sample", 1.005, 0, 1, ""},
        {"duplicate", 1.0, 0, 0, "duplicate: addrID=5, timestamp=00001, lastTimestamp=00001, sn=77, index=0"},
        {"small rollback", 0.5, 0, 0, "(small) rollback: addrID=5, timestamp=000.5, lastTimestamp=00001, sn=77, index=0"},
        {"far back", -1.0, 0, 3, ""},
    };
    TimingInfo info = rates(true, false);
    info.valid = true;
    for (const auto& c : cases) {
        TransformSample transformer(L"COM3", CONNECTION_SERIAL);
        Sample first;
        // Sets the node's newest time to 1.0. The capture is opened after this call, so that lines
        // belonging to the first sample cannot satisfy or spoil the check.
        transformer.setTimeAndLost(kTransformSampleTimingNode, first, TimingSettings(info, 1.0, 4), true);
        test::LogCapture capture(c.level);
        Sample sample;
        // The number serves to recognise this sample in the expected lines, each of which ends in
        // or contains sn=77.
        sample.seqNr = 77;
        transformer.setTimeAndLost(kTransformSampleTimingNode, sample, TimingSettings(info, c.time, 4), true);
        const auto texts = capture.Texts();
        EXPECT_EQ(sample.lostSamples, c.lost) << c.name;
        EXPECT_TRUE(sample.timestampValid) << c.name;
        if (c.line.empty()) {
            EXPECT_FALSE(containsLine(texts, "addrID=5,")) << c.name;
        } else {
            EXPECT_TRUE(containsLine(texts, c.line)) << c.name << ": " << (texts.empty() ? "" : texts.back());
        }
    }
}

// Two frames that arrive swapped: the gap the later one leaves is counted
// once, not again at the frame after the late one.
TEST(TransformSampleTiming, ALateFrameDoesNotCountItsGapTwice)
{
    TimingInfo info = rates(true, false);
    info.valid = true;
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    std::vector<std::uint32_t> lost;
    // 1.02 leaves out 1.005, 1.010 and 1.015 and counts three. The late 1.005 must not become the
    // newest time: 1.025 would then be four samples ahead of it and count the same three again.
    for (const double time : {1.0, 1.02, 1.005, 1.025}) {
        Sample sample;
        transformer.setTimeAndLost(kTransformSampleTimingNode, sample, TimingSettings(info, time, 4), true);
        lost.push_back(sample.lostSamples);
    }
    EXPECT_EQ(lost, (std::vector<std::uint32_t>{0, 3, 0, 0}));
}

// Frames of four samples, frame k (number 1000 + 40 k) starting at 1 s + k
// frame lengths, fed in the order they arrived: what is delivered and what
// is counted lost.
struct ArrivalCase {
    const char* name;
    std::vector<unsigned> arrived;
    std::vector<unsigned> delivered;
    std::uint32_t lost;
};

TEST(TransformSampleTiming, LateAndRepeatedFramesAreLeftOutAndEveryMissingSampleIsCountedOnce)
{
    // A late frame's four samples were counted when the later frame overtook them, so it has to be
    // left out or they would be both lost and delivered. In "swapped pairs" frames 1 and 4 come
    // late, hence 8 lost; in "two frames late" the jump from 0 to 3 costs 8 at once. Repeats cost
    // nothing.
    const ArrivalCase cases[] = {
        {"in order", {0, 1, 2, 3}, {0, 1, 2, 3}, 0},
        {"dropped", {0, 1, 3}, {0, 1, 3}, 4},
        {"swapped pairs", {0, 2, 1, 3, 5, 4, 6}, {0, 2, 3, 5, 6}, 8},
        {"two frames late", {0, 3, 1, 2, 4}, {0, 3, 4}, 8},
        {"repeated", {0, 1, 1, 2, 2, 2, 3}, {0, 1, 2, 3}, 0},
        {"late and repeated", {0, 2, 1, 1, 2, 3}, {0, 2, 3}, 4},
    };
    TimingInfo info = rates(true, false);
    info.valid = true;
    constexpr unsigned kFrame = 4;
    // Sample by sample, and a frame's block at once.
    for (const auto& [c, whole] : [&] {
             // Each case runs twice, once for each way of feeding samples, and both must give the
             // same result. The returned vector is bound for the whole loop, so the references
             // into its elements stay valid.
             std::vector<std::pair<ArrivalCase, bool>> runs;
             for (const auto& arrival : cases) {
                 runs.emplace_back(arrival, false);
                 runs.emplace_back(arrival, true);
             }
             return runs;
         }()) {
        SCOPED_TRACE(whole ? "block" : "samples");
        TransformSample transformer(L"COM3", CONNECTION_SERIAL);
        std::vector<unsigned> delivered;
        std::vector<std::uint32_t> numbers;
        std::uint32_t lost = 0;
        for (const unsigned frame : c.arrived) {
            // Frame 3 starts at 1.0 + 3 * 4 / 200 = 1.06 s. The position inside the frame comes
            // from each sample's index, so one settings object serves all four samples.
            const TimingSettings settings(info, 1.0 + frame * kFrame / info.sampleRate, kFrame);
            std::vector<Sample> block(kFrame);
            for (unsigned index = 0; index < kFrame; ++index) {
                block[index].seqNr = 1000 + 40 * frame;
                block[index].index = index;
            }
            if (whole) {
                // The call takes the samples it leaves out from the vector itself and returns how
                // many they were, so the two numbers must add up to the frame's four samples.
                const std::size_t dropped = transformer.setTimesAndLost(kTransformSampleTimingNode, block, settings);
                EXPECT_EQ(dropped + block.size(), kFrame) << c.name;
            } else {
                std::vector<Sample> kept;
                for (Sample& sample : block) {
                    // Timed singly, a sample is left out by the return value false; removing it is
                    // the caller's task. Its own loss count must be zero, so that no loss vanishes
                    // together with the dropped sample.
                    if (transformer.setTimeAndLost(kTransformSampleTimingNode, sample, settings, true)) {
                        kept.push_back(sample);
                    } else {
                        EXPECT_EQ(sample.lostSamples, 0u) << c.name;
                    }
                }
                // From here on both ways of feeding continue with the kept samples in `block`.
                block.swap(kept);
            }
            for (const Sample& sample : block) {
                numbers.push_back(sample.sampleNr);
                lost += sample.lostSamples;
            }
            // One kept sample is enough to name the frame as delivered; the check of the sample
            // numbers below finds a frame that was kept in part.
            if (!block.empty()) {
                delivered.push_back(frame);
            }
        }
        EXPECT_EQ(delivered, c.delivered) << c.name;
        EXPECT_EQ(lost, c.lost) << c.name;
        // Every sample number from the first to the last delivered once or
        // counted lost once.
        ASSERT_FALSE(numbers.empty()) << c.name;
        // Sorted and without equal neighbours means strictly ascending, so neither a late nor a
        // repeated sample got through.
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()) &&
                    std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end())
            << c.name;
        // In the case "dropped" the numbers run from 200 to 215: 12 samples delivered and 4
        // counted lost make the 16 of that span. front() and back() need the assertion above, as
        // the vector must not be empty.
        EXPECT_EQ(numbers.size() + lost, numbers.back() - numbers.front() + 1) << c.name;
    }
}

// Inside one block each sample is counted against the one before it, as
// when timed one by one: a repeat is left out, a gap counted; a block on a
// new time base starts the count afresh from its first sample; a timing
// that compares unequal to itself (a NaN offset) never counts.
TEST(TransformSampleTiming, SamplesOfOneBlockAreCountedAgainstEachOther)
{
    TimingInfo info = rates(true, false);
    info.valid = true;
    TimingInfo moved = info;
    // The rates stay the same and just the offset moves, which is enough to make this another time
    // base.
    moved.timeOffset = -0.21;
    TimingInfo unequal = info;
    // Since even two samples of one block compare as differently timed here, the count starts
    // afresh at each of them and the gap from index 0 to 2 goes uncounted.
    unequal.tickOffset = std::numeric_limits<double>::quiet_NaN();
    // One block to feed. `indexes` are the samples that arrive, with gaps and repeats, and
    // `keptLost` holds the loss count of each sample kept, so its length also says how many
    // remain.
    struct Block {
        const TimingInfo* info;
        unsigned frame;
        std::vector<std::uint32_t> indexes;
        std::vector<std::uint32_t> keptLost;
    };
    // In the second block the repeated index 0 is left out and the missing index 1 is counted at
    // index 2. The third block comes after a missing frame 2, but on a new base its first sample
    // counts nothing; its own gap at index 2 still does.
    const Block blocks[] = {
        {&info, 0, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {&info, 1, {0, 0, 2, 3}, {0, 1, 0}},
        {&moved, 3, {0, 1, 3}, {0, 0, 1}},
        {&unequal, 4, {0, 2, 3}, {0, 0, 0}},
    };
    for (const bool whole : {false, true}) {
        // The transformer lives through all four blocks of a run, because the second and third are
        // judged against the newest sample of the block before.
        SCOPED_TRACE(whole ? "block" : "samples");
        TransformSample transformer(L"COM3", CONNECTION_SERIAL);
        for (const Block& b : blocks) {
            const TimingSettings settings(*b.info, 1.0 + b.frame * 4 / info.sampleRate, 4);
            // The block is as long as the indexes given, which may be fewer than the four samples
            // the settings announce.
            std::vector<Sample> block(b.indexes.size());
            for (std::size_t k = 0; k < block.size(); ++k) {
                block[k].seqNr = 1000 + 40 * b.frame;
                block[k].index = b.indexes[k];
            }
            if (whole) {
                transformer.setTimesAndLost(kTransformSampleTimingNode, block, settings);
            } else {
                std::vector<Sample> kept;
                for (Sample& sample : block) {
                    if (transformer.setTimeAndLost(kTransformSampleTimingNode, sample, settings, true)) {
                        kept.push_back(sample);
                    }
                }
                block.swap(kept);
            }
            std::vector<std::uint32_t> lost;
            for (const Sample& sample : block) {
                lost.push_back(sample.lostSamples);
            }
            EXPECT_EQ(lost, b.keptLost) << "frame " << b.frame;
        }
    }
}

// Without valid timing a late sample's place is not known for sure: it is
// delivered, uncounted, and the newest time stays.
TEST(TransformSampleTiming, WithoutValidTimingALateSampleIsKept)
{
    const TimingInfo info = rates(true, false);
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    std::vector<bool> kept;
    std::vector<std::uint32_t> lost;
    // The late 1.005 is kept but does not move the newest time back from 1.02. If it did, the
    // second 1.02 would be three samples ahead and count two lost instead of none.
    for (const double time : {1.0, 1.02, 1.005, 1.02, 1.025}) {
        Sample sample;
        kept.push_back(transformer.setTimeAndLost(kTransformSampleTimingNode, sample, TimingSettings(info, time, 4), true));
        lost.push_back(sample.lostSamples);
    }
    EXPECT_EQ(kept, (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(lost, (std::vector<std::uint32_t>{0, 3, 0, 0, 0}));
}

// A later frame whose samples reach back over the newest ones (the node
// sends more than its timing says) is no late frame: it is kept. Its
// repeat is not.
TEST(TransformSampleTiming, ALaterFrameOverlappingTheNewestSamplesIsKept)
{
    TimingInfo info = rates(true, false);
    info.valid = true;
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    std::vector<bool> kept;
    // Eight samples at 200 per second reach from 1.0 to 1.035 s, while the next frame already
    // starts at 1.02, so its first four lie on times seen before. Its higher number, 140 after
    // 100, marks it as later; the third entry has both number and times of the second.
    for (const auto& [sn, base] : std::vector<std::pair<std::uint32_t, double>>{{100, 1.0}, {140, 1.02}, {140, 1.02}}) {
        for (unsigned index = 0; index < 8; ++index) {
            Sample sample;
            sample.seqNr = sn;
            sample.index = index;
            kept.push_back(transformer.setTimeAndLost(kTransformSampleTimingNode, sample, TimingSettings(info, base, 8), true));
        }
    }
    const std::vector<bool> first(16, true);
    // The first sixteen results belong to the two different frames, the last eight to the repeat,
    // which is left out completely.
    EXPECT_EQ(std::vector<bool>(kept.begin(), kept.begin() + 16), first);
    EXPECT_EQ(std::vector<bool>(kept.begin() + 16, kept.end()), std::vector<bool>(8, false));
}

// A sample timed otherwise than the node's newest (its identity came and
// moved the offsets, or a gateway reported the time) is neither counted
// against it nor left out; counting goes on from it.
TEST(TransformSampleTiming, ANewTimingStartsTheCountAfresh)
{
    const TimingInfo unknown = rates(true, false);
    TimingInfo known = unknown;
    known.valid = true;
    known.timeOffset = -0.21;
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    // Feeds one sample of node 5, returns whether it was kept and passes the loss count out by
    // reference, so each expectation below can check both.
    const auto feed = [&](const TimingInfo& info, double base, std::uint32_t& lost) {
        Sample sample;
        const bool kept =
            transformer.setTimeAndLost(kTransformSampleTimingNode, sample, TimingSettings(info, base, 4), true);
        lost = sample.lostSamples;
        return kept;
    };
    std::uint32_t lost = 0;
    // The newest time is now 1.0 on the unshifted base. On the shifted one, 1.02 becomes 1.02 -
    // 0.21 = 0.81.
    ASSERT_TRUE(feed(unknown, 1.0, lost));
    EXPECT_TRUE(feed(known, 1.02, lost)) << "0.19 s lies before the newest time, on another base";
    EXPECT_EQ(lost, 0u);
    // 0.83 follows 0.81 by four samples, so three are missing. After it, 1.03 gives 0.82, which is
    // behind the newest time of the same base and is left out.
    EXPECT_TRUE(feed(known, 1.04, lost));
    EXPECT_EQ(lost, 3u) << "counted against the sample before, on the same base";
    EXPECT_FALSE(feed(known, 1.03, lost)) << "late on the same base";

    Sample event;
    // Frame 2200 at the default 2000 frames per second is 1.1 s. This becomes the node's newest
    // time, yet the next sample, at 1.06 - 0.21 = 0.85, must not be judged late against it.
    transformer.setGatewayTime(kTransformSampleTimingNode, event, 2200, 0.0f);
    ASSERT_DOUBLE_EQ(event.timestamp, 1.1);
    EXPECT_TRUE(feed(known, 1.06, lost)) << "before the gateway's time";
    EXPECT_EQ(lost, 0u);
}

TEST(TransformSampleTiming, LossLineLevelsAndStore)
{
    TimingInfo info = rates(true, false);
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    Sample first;
    // Index 2 lies two samples after the base time: 1.0 + 2 / 200 = 1.01 s, sample number 202.
    first.index = 2;
    transformer.setTimeAndLost(kTransformSampleTimingNode, first, TimingSettings(info, 1.0, 4), true);
    EXPECT_DOUBLE_EQ(first.timestamp, 1.01);
    EXPECT_EQ(first.sampleNr, 202u);
    EXPECT_FALSE(first.timestampValid) << "the timing's flag";
    {
        test::LogCapture capture(0);
        Sample gap;
        // From 1.01 to 2.0 are 198 sample lengths, so 197 are missing. The last argument is false:
        // the loss is still worked out, but the node's newest time stays where it was.
        transformer.setTimeAndLost(kTransformSampleTimingNode, gap, TimingSettings(info, 2.0, 4), false);
        EXPECT_EQ(gap.lostSamples, 197u);
        EXPECT_FALSE(containsLine(capture.Texts(), "lost samples")) << "detail level 1";
    }
    EXPECT_DOUBLE_EQ(transformer.getLastTimestamp(), 1.01) << "not stored";

    info.timeOffset = -0.5;
    Sample shifted;
    // Another node is used so that this sample is not measured against the first one. The number
    // comes from the time before the offset, 3.0 * 200 = 600, while the timestamp is 3.0 - 0.5 =
    // 2.5.
    transformer.setTimeAndLost(kTransformSampleTimingNode + 1, shifted, TimingSettings(info, 3.0, 4), true);
    EXPECT_DOUBLE_EQ(shifted.timestamp, 2.5);
    EXPECT_EQ(shifted.sampleNr, 600u) << "the offset is added after the sample number";
}

TEST(TransformSampleTiming, LastTimestamp)
{
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    EXPECT_EQ(transformer.getLastTimestamp(), 0);
    TimingInfo info = rates(true, false);
    // The answer is the largest time over all nodes, not that of the node timed last: node 2 wins
    // although node 3 comes after it.
    for (const auto& [node, time] : std::vector<std::pair<unsigned, double>>{{1, -4.0}, {2, 3.0}, {3, 2.0}}) {
        Sample sample;
        transformer.setTimeAndLost(node, sample, TimingSettings(info, time, 1), true);
    }
    EXPECT_EQ(transformer.getLastTimestamp(), 3.0);
}

TEST(TransformSampleTiming, GatewayTime)
{
    // The configuration is a radio record without a global one, so the sample rate is 0 while the
    // timing as a whole still becomes valid. The rest of the test relies on this pairing.
    const auto gateway = timedNode(kHardwareGateway, radioConfig());
    const TimingInfo info = gateway->getTimingInfo(kTransformSampleTimingNode);
    EXPECT_EQ(info.sampleRate, 0);
    EXPECT_TRUE(info.valid);

    struct Step {
        std::uint32_t frame;
        float phase;
        double time;
        bool valid;
    };
    // The time is frame / 2000 plus the phase: 100 / 2000 + 0.5 = 0.55. Reporting the same time
    // again makes the timestamp invalid, but not at time 0, where the second step stays valid.
    const Step steps[] = {{0, 0.0f, 0.0, true}, {0, 0.0f, 0.0, true}, {100, 0.5f, 0.55, true}, {100, 0.5f, 0.55, false}};
    for (const auto& step : steps) {
        Sample sample;
        gateway->setGatewayTime(kTransformSampleTimingNode, sample, step.frame, step.phase);
        EXPECT_DOUBLE_EQ(sample.timestamp, step.time) << step.frame;
        EXPECT_EQ(sample.sampleNr, 0u);
        EXPECT_EQ(sample.timestampValid, step.valid) << step.frame;
    }

    Sample sample;
    // With a sample rate of 0 an index above 0 would divide by zero and give an infinite time. The
    // sample must come out finite and marked invalid, with neither a number nor a loss.
    sample.index = 3;
    const TimingSettings settings = gateway->getTimingSettings(kTransformSampleTimingNode, 4, 2000);
    gateway->setTimeAndLost(kTransformSampleTimingNode, sample, settings, true);
    EXPECT_TRUE(std::isfinite(sample.timestamp));
    EXPECT_FALSE(sample.timestampValid);
    EXPECT_EQ(sample.sampleNr, 0u);
    EXPECT_EQ(sample.lostSamples, 0u);
}

TEST(TransformSampleTiming, GatewayTimeWithoutFrameRate)
{
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    // The second argument is the frame rate. At 0 the frame number cannot be turned into seconds,
    // so just the phase remains; 0.25 has an exact float value, hence the plain comparison below.
    transformer.updateConfig(kTransformSampleTimingNode, radioConfig(40, 0));
    Sample sample;
    transformer.setGatewayTime(kTransformSampleTimingNode, sample, 100, 0.25f);
    EXPECT_EQ(sample.timestamp, 0.25);
    EXPECT_EQ(sample.sampleNr, 0u);
    EXPECT_FALSE(sample.timestampValid);
}

TEST(TransformSampleTiming, SnRange)
{
    {
        TransformSample plain(L"COM3", CONNECTION_SERIAL);
        plain.updateConfig(kTransformSampleTimingNode, radioConfig(40, 2000, 0));
        test::LogCapture capture(0);
        EXPECT_TRUE(plain.getSnInRange(kTransformSampleTimingNode, 1000, 1400).empty());
        EXPECT_TRUE(containsLine(capture.Texts(), "Empty sn range!"));
    }
    const auto transformer = timedNode(kHardwareMini);
    // The numbers advance by the 40 slots of a cycle. The lower bound itself is left out, and the
    // last one is 1160 because 1200 lies beyond the upper bound.
    EXPECT_EQ(transformer->getSnInRange(kTransformSampleTimingNode, 1000, 1170), (std::vector<std::uint32_t>{1040, 1080, 1120, 1160}));
    // One cycle after 0xFFFFFFF0 passes the 32-bit limit and would wrap to 24. The range has to
    // end there instead of continuing with small numbers.
    EXPECT_TRUE(transformer->getSnInRange(kTransformSampleTimingNode, 0xFFFFFFF0u, 0xFFFFFFFFu).empty()) << "ends near the top";
}

TEST(TransformSampleTiming, ZeroSlotsRecordDoesNotStopTiming)
{
    // The container keeps what the node sent; without slots the timing is
    // never taken for valid, and samples still get finite times.
    const auto transformer = timedNode(kHardwareMini, timedConfig(0));
    const TimingInfo info = transformer->getTimingInfo(kTransformSampleTimingNode);
    EXPECT_EQ(info.nSlots, 0u);
    EXPECT_FALSE(info.valid);
    // Frame 1234 would need its place in a cycle of zero slots, so a division by the slots must be
    // avoided on this path too.
    const TimingSettings settings = transformer->getTimingSettings(kTransformSampleTimingNode, 4, 1234);
    EXPECT_TRUE(std::isfinite(settings.baseTime));
}

TEST(TransformSampleTiming, FirstBlockOfSampleCountingNodeIsShifted)
{
    // Built step by step instead of with timedNode, because that helper already calls
    // getTimingSettings and the shift concerns the first call.
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    transformer.updateConfig(kTransformSampleTimingNode, timedConfig());
    transformer.setServiceInfo(kTransformSampleTimingNode, versionResponse(kHardwareMini));
    transformer.setUseSampleCount(kTransformSampleTimingNode, true);

    // In sample counting the number is a sample count: 1000 / 200 = 5.0 s. Two samples arrived
    // where four are expected, so the first block is moved on by the two missing ones, 0.01 s, and
    // reported as a full frame.
    const TimingSettings first = transformer.getTimingSettings(kTransformSampleTimingNode, 2, 1000);
    EXPECT_DOUBLE_EQ(first.baseTime, 5.01);
    EXPECT_EQ(first.samplesInFrame, 4u);
    // 1004 / 200 = 5.02 s without a shift, and the short block now keeps its real length of two.
    const TimingSettings later = transformer.getTimingSettings(kTransformSampleTimingNode, 2, 1004);
    EXPECT_DOUBLE_EQ(later.baseTime, 5.02);
    EXPECT_EQ(later.samplesInFrame, 2u);

    // Once per transformer, not per node.
    transformer.updateConfig(kTransformSampleTimingNode + 1, timedConfig());
    transformer.setUseSampleCount(kTransformSampleTimingNode + 1, true);
    EXPECT_DOUBLE_EQ(transformer.getTimingSettings(kTransformSampleTimingNode + 1, 2, 1000).baseTime, 5.0);
}

TEST(TransformSampleTiming, ShortBlockWarnsWithValidTiming)
{
    const auto transformer = timedNode(kHardwareMini);
    // Opened after timedNode, so the captured lines belong to the short block alone.
    test::LogCapture capture(-1);
    const TimingSettings settings = transformer->getTimingSettings(kTransformSampleTimingNode, 3, 1042);
    EXPECT_DOUBLE_EQ(settings.baseTime, 0.5);
    // The expected size is returned, not the three samples that arrived; the difference shows just
    // in the warning.
    EXPECT_EQ(settings.samplesInFrame, 4u);
    EXPECT_TRUE(containsLine(capture.Texts(), "COM3 addrID 5: sn=1042, samplesInFrame=3, expected=4"));
    EXPECT_EQ(transformer->getLastSn(kTransformSampleTimingNode), 1042u);
}

TEST(TransformSampleTiming, Interpolation)
{
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    transformer.updateConfig(kTransformSampleTimingNode, radioConfig(40, 2000, 0));
    Sample last;
    last.seqNr = 1000;
    last.index = 2;
    Sample next;
    next.seqNr = 1040;
    Sample result;
    // Interpolation needs two things, a stored last sample and the switch. Each refusal below has
    // one of them still missing, so the order of these calls matters.
    EXPECT_FALSE(transformer.interpolateSample(kTransformSampleTimingNode, result, next)) << "no last sample";
    transformer.setLastSample(kTransformSampleTimingNode, last);
    EXPECT_FALSE(transformer.interpolateSample(kTransformSampleTimingNode, result, next)) << "switched off";
    transformer.enableInterpolation(true);
    EXPECT_TRUE(transformer.getInterpolationEnabled());
    ASSERT_TRUE(transformer.interpolateSample(kTransformSampleTimingNode, result, next));
    EXPECT_EQ(result.seqNr, 1000u);
    // The sample directly after the last one, index 2 of frame 1000, is index 3 of the same frame,
    // as a frame holds four. The next frame's number is not used yet.
    EXPECT_EQ(result.index, 3u);
}

}  // namespace
}  // namespace tavorin
