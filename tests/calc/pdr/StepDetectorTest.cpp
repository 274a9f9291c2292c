/*
 * Feeds hand-built sample sequences to a detector, one sample at a time, and checks the event each
 * call returns, the start time reported with it and whether the foot counts as in stance. The
 * expected figures follow from limits the detector applies to a moving average of the magnitude:
 * 70 and 150 for its level, 0.075 s for a stance and 5 s for a still period. Samples are fed in
 * time order, since state carries over from one to the next. In the tables 0 is a completed step,
 * 1 no event and 2 a still report.
 */
#include <gtest/gtest.h>

#include <vector>

#include "calc/pdr/PDR_API.h"
#include "calc/pdr/StepDetector.h"
#include "WalkSamples.h"

namespace tavorin {
namespace {

using test::NodeSample;
using test::RestAt;
using test::SwingAt;

struct Event {
    double time;
    int code;
    double start;
};

// Every event other than "none", with the start time reported with it.
std::vector<Event> EventsOf(StepDetector& detector, const std::vector<Sample>& samples)
{
    std::vector<Event> events;
    for (const Sample& sample : samples) {
        const int code = detector.AddSample(sample);
        if (code != StepDetector::kNoEvent) {
            // The start is read right after the event, because a later sample can move it.
            events.push_back({sample.timestamp, code, detector.GetStepStart()});
        }
    }
    return events;
}

void ExpectEvents(const std::vector<Event>& actual, const std::vector<Event>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].time, expected[i].time, 1e-9) << i;
        EXPECT_EQ(actual[i].code, expected[i].code) << i;
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << i;
    }
}

struct CapacityCase {
    unsigned int rate;
    std::size_t capacity;
};

class StepDetectorWindow : public testing::TestWithParam<CapacityCase> {};

TEST_P(StepDetectorWindow, HoldsTheRoundedCountAndAtLeastOne)
{
    EXPECT_EQ(StepDetector(pdr::PDRSettings(), GetParam().rate).GetWindowCapacity(), GetParam().capacity);
}

// The window spans 0.1 s: 15 × 0.1 is 1.5 and rounds to 2, while 4 × 0.1 rounds to 0 and is raised
// to 1, as is a rate of 0.
INSTANTIATE_TEST_SUITE_P(Rates, StepDetectorWindow,
                         testing::Values(CapacityCase{200, 20}, CapacityCase{100, 10}, CapacityCase{15, 2},
                                         CapacityCase{4, 1}, CapacityCase{0, 1}));

TEST(StepDetectorTest, AOneValueWindowAveragesTheNewestMagnitude)
{
    StepDetector detector(pdr::PDRSettings(), 4);
    // An undefined average would record no rest and report a still period.
    EXPECT_EQ(detector.AddSample(RestAt(10.0)), StepDetector::kNoEvent);
    EXPECT_TRUE(detector.IsInStance());
    EXPECT_EQ(detector.AddSample(SwingAt(10.25)), StepDetector::kNoEvent);
    EXPECT_FALSE(detector.IsInStance());
    EXPECT_EQ(detector.AddSample(RestAt(10.5)), StepDetector::kNoEvent);
    EXPECT_EQ(detector.AddSample(RestAt(10.75)), StepDetector::kStepCompleted);
}

TEST(StepDetectorTest, ReportsOneStillPeriodThenTheThreeSteps)
{
    // In the first step the average passes 70 at the fifth swing sample, 6.025, and the start lies
    // 0.2 s before that, at 5.825. The average is below 70 again at 6.33, and 6.41 is the first
    // sample more than 0.075 s later.
    StepDetector detector(pdr::PDRSettings(), 200);
    ExpectEvents(EventsOf(detector, test::ThreeStepWalk()),
                 {{5.01, 2, 0.005}, {6.41, 0, 5.825}, {7.26, 0, 6.675}, {8.105, 0, 7.525}});
}

TEST(StepDetectorTest, StillReportsRepeatWhileTheFootRests)
{
    // A still period must last more than 5 s: counted from 0.005, the sample at 5.01 is the first
    // past it. The next period starts with the following sample, 5.015, and is reported at 10.02.
    StepDetector detector(pdr::PDRSettings(), 200);
    std::vector<Sample> rest;
    test::AppendPhase(rest, 1, 2100, false);
    ExpectEvents(EventsOf(detector, rest), {{5.01, 2, 0.005}, {10.02, 2, 5.015}});
}

// At 10 samples per second the window holds one value: the average is the
// sample's own magnitude.
constexpr unsigned int kOneValueRate = 10;

struct TimedSample {
    double time;
    double accelZ;
    double gyroX;
    int expected;
};

// Feeds each sample and checks the event it gives.
void ExpectCodes(StepDetector& detector, const std::vector<TimedSample>& samples)
{
    for (const TimedSample& s : samples) {
        EXPECT_EQ(detector.AddSample(NodeSample(s.time, s.accelZ, s.gyroX)), s.expected) << s.time;
    }
}

TEST(StepDetectorTest, StepStartsTheLeadBeforeTheRiseAndEndsAfterTheStanceTime)
{
    StepDetector detector(pdr::PDRSettings(), kOneValueRate);
    // The stance begins at 11.0, so 11.075 is not yet past its 0.075 s and 11.0751 is.
    const std::vector<TimedSample> samples = {
        {9.0, 9.81, 0, 1},    {10.0, 100, 0, 1},    {10.1, 9.81, 300, 1}, {11.0, 9.81, 0, 1},
        // A rise during the stance does not restart its time.
        {11.03, 100, 0, 1},   {11.075, 9.81, 0, 1}, {11.0751, 9.81, 0, 0},
    };
    ExpectCodes(detector, samples);
    // The value 100 at 10.0 is already above 70, so the step starts 0.2 s before it, although the
    // swing above 150 comes only at 10.1.
    EXPECT_NEAR(detector.GetStepStart(), 9.8, 1e-12);
}

TEST(StepDetectorTest, AverageOnAThresholdCountsAsNeitherSide)
{
    // Exactly 150 starts no swing: the rest that follows completes nothing.
    StepDetector atHigh(pdr::PDRSettings(), 200);
    std::vector<Sample> samples;
    for (int k = 1; k <= 200; ++k) {
        samples.push_back(NodeSample(k / 200.0, 150.0, 0.0));
    }
    EXPECT_TRUE(EventsOf(atHigh, samples).empty());
    EXPECT_FALSE(atHigh.IsInStance());
    std::vector<Sample> rest;
    test::AppendPhase(rest, 201, 200, false);
    EXPECT_TRUE(EventsOf(atHigh, rest).empty());
    EXPECT_TRUE(atHigh.IsInStance());

    // Exactly 70 records no rest (the still period has no start) and no rise.
    StepDetector atLow(pdr::PDRSettings(), 200);
    std::vector<Event> events;
    // k = 1000 is 5.0 s after the start of 0.0 and not yet past the limit; k = 1001, at 5.005, is.
    for (int k = 1; k <= 1001; ++k) {
        const Sample sample = NodeSample(k / 200.0, 70.0, 0.0);
        if (atLow.AddSample(sample) != StepDetector::kNoEvent) {
            events.push_back({sample.timestamp, 2, atLow.GetStepStart()});
        }
        ASSERT_TRUE(atLow.IsInStance()) << k;
    }
    ExpectEvents(events, {{5.005, 2, 0.0}});
}

TEST(StepDetectorTest, ASwingThatNeverEndsReportsNothing)
{
    StepDetector detector(pdr::PDRSettings(), 200);
    std::vector<Sample> samples;
    // The inner call runs first and returns 101, the index at which the 2000 swing samples go on.
    test::AppendPhase(samples, test::AppendPhase(samples, 1, 100, false), 2000, true);
    EXPECT_TRUE(EventsOf(detector, samples).empty());
}

TEST(StepDetectorTest, StanceStateThroughAStep)
{
    StepDetector detector(pdr::PDRSettings(), kOneValueRate);
    EXPECT_TRUE(detector.IsInStance());
    // The step is reported at 1.4 while the detector is still out of stance; the sample after it,
    // at 1.5, brings the stance back.
    const struct {
        TimedSample sample;
        bool inStance;
    } cases[] = {
        {{1.0, 9.81, 0, 1}, true},   {{1.1, 100, 0, 1}, false},  {{1.2, 9.81, 300, 1}, false},
        {{1.3, 9.81, 0, 1}, false},  {{1.4, 9.81, 0, 0}, false}, {{1.5, 9.81, 0, 1}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detector.AddSample(NodeSample(c.sample.time, c.sample.accelZ, c.sample.gyroX)),
                  c.sample.expected)
            << c.sample.time;
        EXPECT_EQ(detector.IsInStance(), c.inStance) << c.sample.time;
    }
}

TEST(StepDetectorTest, ResetStartsAfresh)
{
    StepDetector detector(pdr::PDRSettings(), 200);
    std::vector<Sample> samples;
    test::AppendPhase(samples, test::AppendPhase(samples, 1, 1200, false), 30, true);
    // The 30 swing samples fill the window of 20 values, so values left in it by Reset would keep
    // the average above 70 and move the start of the rest past 10.0.
    EventsOf(detector, samples);
    ASSERT_FALSE(detector.IsInStance());

    detector.Reset();
    EXPECT_TRUE(detector.IsInStance());
    EXPECT_EQ(detector.GetStepStart(), 0.0);
    // No swing is left to complete, and the rest begins with the next sample.
    std::vector<Sample> rest;
    test::AppendPhase(rest, 2000, 1100, false);
    ExpectEvents(EventsOf(detector, rest), {{15.005, 2, 10.0}});
}

}  // namespace
}  // namespace tavorin
