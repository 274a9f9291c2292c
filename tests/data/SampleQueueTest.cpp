/*
 * Checks that samples come out of a SampleQueue in the order and with the exact contents they went
 * in, whether the queue packs them or keeps them whole. A first group of tests pushes very
 * different samples and compares them field by field, down to the bits of the doubles. A second
 * group pushes numbered samples, splits the queue with TakeOldest, shortens it with KeepOldest and
 * compares the numbers that remain. The packing setting may change while samples are queued, and
 * reading a queue with MoveInto empties it, so the sizes are checked before the contents.
 */
#include "data/SampleQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "data/SampleData.h"

namespace tavorin {
namespace {

// Bit for bit: a -0.0 or a NaN must come back as it went in.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return same(a[0], b[0]) && same(a[1], b[1]) && same(a[2], b[2]);
}

bool same(const std::vector<double>& a, const std::vector<double>& b)
{
    // The sizes are compared first, because std::equal reads as many elements from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) { return same(x, y); });
}

bool same(const StatusValue& a, const StatusValue& b)
{
    return a.itemForm == b.itemForm && same(a.value, b.value) && a.raw == b.raw;
}

template <class Map>
bool sameMap(const Map& a, const Map& b)
{
    // Walks both maps side by side, so the entries must agree in key, value and iteration order.
    // The overloads of same above decide when two values are equal.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && same(x.second, y.second);
           });
}

// Compares the flags and the values separately, so a value whose flag is off must survive as well.
// The trace adds the sample's name to a failure message.
void expectSame(const Sample& a, const Sample& b, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.timestampValid, b.timestampValid);
    EXPECT_TRUE(same(a.timestamp, b.timestamp));
    EXPECT_EQ(a.lostSamples, b.lostSamples);
    EXPECT_EQ(a.accelValid, b.accelValid);
    EXPECT_TRUE(same(a.accel, b.accel));
    EXPECT_EQ(a.compassValid, b.compassValid);
    EXPECT_TRUE(same(a.compass, b.compass));
    EXPECT_EQ(a.gyroValid, b.gyroValid);
    EXPECT_TRUE(same(a.gyro, b.gyro));
    EXPECT_EQ(a.accelHighGValid, b.accelHighGValid);
    EXPECT_TRUE(same(a.accelHighG, b.accelHighG));
    EXPECT_EQ(a.pressureValid, b.pressureValid);
    EXPECT_TRUE(same(a.pressure, b.pressure));
    EXPECT_EQ(a.temperatureValid, b.temperatureValid);
    EXPECT_TRUE(same(a.temperature, b.temperature));
    EXPECT_EQ(a.rssiValid, b.rssiValid);
    EXPECT_TRUE(same(a.rssi, b.rssi));
    EXPECT_EQ(a.rtcValid, b.rtcValid);
    EXPECT_EQ(a.rtc, b.rtc);
    EXPECT_EQ(a.orientationValid, b.orientationValid);
    EXPECT_TRUE(same(a.orientation.w, b.orientation.w) && same(a.orientation.x, b.orientation.x) &&
                same(a.orientation.y, b.orientation.y) && same(a.orientation.z, b.orientation.z));
    EXPECT_EQ(a.eulerValid, b.eulerValid);
    EXPECT_TRUE(same(a.euler, b.euler));
    EXPECT_EQ(a.sampleNr, b.sampleNr);
    EXPECT_EQ(a.seqNr, b.seqNr);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.slot, b.slot);
    EXPECT_TRUE(same(a.ima, b.ima));
    EXPECT_TRUE(sameMap(a.adc, b.adc));
    EXPECT_TRUE(sameMap(a.io, b.io));
    EXPECT_TRUE(sameMap(a.custom, b.custom));
    // Compares the pointers, not the fixes they point to: both samples must share one object, or
    // both have none.
    EXPECT_EQ(a.gps, b.gps);
    EXPECT_TRUE(sameMap(a.status, b.status));
    // Leaves this function on a mismatch, since the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ(a.axisData.size(), b.axisData.size());
    for (std::size_t i = 0; i < a.axisData.size(); ++i) {
        EXPECT_EQ(a.axisData[i].configType, b.axisData[i].configType);
        EXPECT_EQ(a.axisData[i].sensorID, b.axisData[i].sensorID);
        EXPECT_TRUE(same(a.axisData[i].values, b.axisData[i].values));
    }
}

// Samples that exercise every part of the record: nothing set, the typical
// IMU sample, values whose flags are off, odd doubles, the rare parts, and
// more status entries than fit a small record.
std::vector<std::pair<std::string, Sample>> variety()
{
    std::vector<std::pair<std::string, Sample>> samples;
    samples.emplace_back("default", Sample());

    Sample imu;
    SampleData::SetFrameInfo(imu, 7, 3, 2);
    SampleData::SetTimestamp(imu, 12.345, 99, true);
    SampleData::SetLostSamples(imu, 4);
    SampleData::SetAccel(imu, 0.1, -0.2, 9.81);
    SampleData::SetGyro(imu, 1.5, -0.5, 0.25);
    SampleData::SetCompass(imu, 0.2, 0.05, -0.4);
    SampleData::SetOrientation(imu, Quaternion(0.9, 0.1, 0.3, 0.2));
    SampleData::SetStatus(imu, STATUS_BAT_VOLTAGE, {true, 3.9, 3900});
    SampleData::SetStatus(imu, STATUS_POWER_INPUT_PRESENT, {false, 1.0, 1});
    samples.emplace_back("imu", imu);

    // Values without their flags, flags without values, and doubles whose
    // bits matter.
    Sample odd;
    odd.accel = {-0.0, 0.0, std::numeric_limits<double>::quiet_NaN()};
    odd.pressure = std::numeric_limits<double>::infinity();
    // Sets the flag and leaves the value at its default; the next line does the opposite with rtc.
    odd.rssiValid = true;
    odd.rtc = 0xFFFFFFFF;
    odd.orientation = Quaternion(-0.0, 0.0, 0.0, 0.0);
    odd.euler = {std::numeric_limits<double>::denorm_min(), 0, 0};
    odd.eulerValid = true;
    odd.accelHighGValid = true;
    odd.temperature = -273.15;
    odd.slot = 1;
    samples.emplace_back("odd", odd);

    // Starts from the typical sample, so the rare parts are tested together with the common ones
    // and not on their own.
    Sample rare = imu;
    SampleData::SetIMA(rare, {1, 2, 3});
    SampleData::SetADC(rare, 4, 0.5);
    SampleData::SetIO(rare, 1, 1.0);
    SampleData::SetCustom(rare, 24, {7, 8, 9});
    rare.gps = std::make_shared<GPSsample>();
    rare.gps->latitude = 47.5;
    rare.axisData.push_back({CONFIG_GYRO, 2, {0.5, -0.5}});
    samples.emplace_back("rare parts", rare);

    Sample statuses;
    for (std::uint32_t id = 0; id < 5000; ++id) {
        // Spreads the keys seven apart and alternates the form, so a mixed-up entry shows. For id
        // 3 the key is 21 and the value {false, 1.5, 3}.
        SampleData::SetStatus(statuses, static_cast<StatusMeasurementID>(id * 7), {id % 2 == 0, id * 0.5, id});
    }
    samples.emplace_back("record beyond a block", statuses);
    return samples;
}

// The parameter says whether the queue packs its samples (true) or keeps them whole (false).
class SampleQueueForms : public testing::TestWithParam<bool> {};

TEST_P(SampleQueueForms, EverySampleComesBackAsItWentIn)
{
    const auto samples = variety();
    SampleQueue queue;
    queue.SetPacking(GetParam());
    for (const auto& [name, sample] : samples) {
        queue.Push(sample);
    }
    // Index 3 is the sample with the rare parts. A copy is moved in, so that the original is still
    // there to compare with.
    Sample moved = samples[3].second;
    queue.Push(std::move(moved));
    EXPECT_EQ(queue.size(), samples.size() + 1);
    std::vector<Sample> out;
    queue.MoveInto(out);
    EXPECT_TRUE(queue.empty());
    // The loop and the index 3 below rely on this size.
    ASSERT_EQ(out.size(), samples.size() + 1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        expectSame(out[i], samples[i].second, samples[i].first);
    }
    expectSame(out.back(), samples[3].second, "moved in");
    // The fix is shared, not copied, as with a copy of the sample.
    EXPECT_EQ(out[3].gps, samples[3].second.gps);
}

INSTANTIATE_TEST_SUITE_P(PackedOrWhole, SampleQueueForms, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "Whole"; });

// Numbered samples, every third with rare parts: a split inside a block
// must hand each its own.
Sample numbered(std::uint32_t n)
{
    // Sample 6 carries 6 in its frame info and acceleration and an ADC entry 6 with the value 3.0;
    // sample 7 has no ADC entry. A part handed to the wrong sample thus gives itself away by its
    // key.
    Sample sample;
    SampleData::SetFrameInfo(sample, n, 0, 0);
    SampleData::SetAccel(sample, n, n, n);
    if (n % 3 == 0) {
        SampleData::SetADC(sample, n, n * 0.5);
    }
    return sample;
}

// Empties the queue and returns the sequence numbers in order. On the way it checks that each
// sample has exactly the rare parts that numbered gave it, so callers test order and contents with
// one comparison.
std::vector<std::uint32_t> numbersOf(SampleQueue& queue)
{
    std::vector<Sample> out;
    queue.MoveInto(out);
    std::vector<std::uint32_t> numbers;
    for (const Sample& sample : out) {
        numbers.push_back(sample.seqNr);
        const bool rareRight = sample.seqNr % 3 == 0 ? sample.adc.count(sample.seqNr) == 1 && sample.adc.size() == 1
                                                      : sample.adc.empty();
        EXPECT_TRUE(rareRight) << sample.seqNr;
    }
    return numbers;
}

// Both ends are included. With first one above last the result is empty, as in upTo(1, 0), which
// expectSplit needs when nothing was taken.
std::vector<std::uint32_t> upTo(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

// How many samples go in, how many are taken from the front, and how many of the remaining ones
// are kept. The last two may exceed what is there.
struct SplitCase {
    std::uint32_t queued;
    std::size_t taken;
    std::size_t keptAfter;  // KeepOldest on what stays
};

// Pushes samples 1 .. queued, the first `packed` of them while packing,
// the rest whole in blocks of blockSize; takes, keeps and pushes one more.
void expectSplit(const SplitCase& c, std::uint32_t packed, std::size_t blockSize)
{
    SampleQueue queue;
    queue.SetBlockSize(blockSize);
    queue.SetPacking(packed > 0);
    for (std::uint32_t n = 1; n <= c.queued; ++n) {
        // Switches to whole samples after the packed ones. With packed = 5 and 10 queued, samples
        // 1 to 5 are packed and 6 to 10 whole; with packed equal to queued this line is not
        // reached with a match, and the queue packs to the end.
        if (n == packed + 1) {
            queue.SetPacking(false);
        }
        queue.Push(numbered(n));
    }
    SampleQueue taken = queue.TakeOldest(c.taken);
    // Asking for more than the queue holds takes what there is: 20 out of 10 gives 10 and leaves
    // 0.
    const auto takenCount = std::min<std::size_t>(c.taken, c.queued);
    EXPECT_EQ(taken.size(), takenCount);
    EXPECT_EQ(queue.size(), c.queued - takenCount);
    queue.KeepOldest(c.keptAfter);
    const auto kept = std::min<std::size_t>(c.keptAfter, c.queued - takenCount);
    EXPECT_EQ(queue.size(), kept);
    // What stays takes new samples behind it.
    queue.Push(numbered(c.queued + 1));
    // For 3000 queued, 1500 taken and 700 kept, the rest is 1501 to 2200, and the sample pushed
    // last follows as 3001. With nothing kept the range is empty and just the new sample remains.
    auto expectedRest = upTo(static_cast<std::uint32_t>(takenCount + 1), static_cast<std::uint32_t>(takenCount + kept));
    expectedRest.push_back(c.queued + 1);
    EXPECT_EQ(numbersOf(taken), upTo(1, static_cast<std::uint32_t>(takenCount)));
    EXPECT_EQ(numbersOf(queue), expectedRest);
}

class SampleQueueSplit : public testing::TestWithParam<SplitCase> {};

// Counts at block edges and inside blocks (a packed block holds a few
// hundred of these samples, a whole one what it is set to).
TEST_P(SampleQueueSplit, TakesTheOldestAndKeepsTheRestInOrder)
{
    const SplitCase& c = GetParam();
    // Blocks of one sample put each split on a block edge, blocks of 7 put most of them inside a
    // block. With blocks of 1000, taking 1000 of 3000 ends on an edge and taking 1500 does not.
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
        SCOPED_TRACE(testing::Message() << "whole in blocks of " << blockSize);
        expectSplit(c, 0, blockSize);
    }
    SCOPED_TRACE("packed");
    expectSplit(c, c.queued, 1000);
    SCOPED_TRACE("packed, then whole");
    // Half the samples are packed and half whole, so a split may fall in either part or, with 1500
    // of 3000 taken, exactly between them.
    expectSplit(c, c.queued / 2, 100);
}

// Covers an empty queue, taking nothing, everything and more than there is, and long queues cut
// near the front, in the middle and near the end.
INSTANTIATE_TEST_SUITE_P(Counts, SampleQueueSplit,
                         testing::Values(SplitCase{0, 5, 5}, SplitCase{10, 0, 10}, SplitCase{10, 3, 100},
                                         SplitCase{10, 10, 0}, SplitCase{10, 20, 0}, SplitCase{3000, 1, 2999},
                                         SplitCase{3000, 1500, 700}, SplitCase{3000, 2999, 0},
                                         SplitCase{3000, 1000, 0}));

TEST(SampleQueue, PackingKeepsTheOrderOfWholeSamplesAndItsOwnSettings)
{
    SampleQueue queue;
    // Ten samples in blocks of 4 leave the last block partly filled when packing is switched on.
    // What follows must still line up behind sample 10.
    queue.SetBlockSize(4);
    for (std::uint32_t n = 1; n <= 10; ++n) {
        queue.Push(numbered(n));
    }
    queue.SetPacking(true);
    EXPECT_TRUE(queue.Packing());
    EXPECT_EQ(queue.size(), 10u);
    queue.Push(numbered(11));
    queue.SetPacking(false);
    queue.Push(numbered(12));
    // Taking everything leaves the settings with the queue.
    SampleQueue all = queue.TakeOldest(100);
    EXPECT_FALSE(queue.Packing());
    EXPECT_EQ(numbersOf(all), upTo(1, 12));
    queue.SetPacking(true);
    queue.Push(numbered(13));
    // Both the queue that was emptied and the one returned must report packing, so the setting is
    // passed on with the samples and also stays behind.
    EXPECT_TRUE(queue.TakeOldest(100).Packing() && queue.Packing());
}

}  // namespace
}  // namespace tavorin
