// The C interface's rows of samples, taken from the sample buffers the
// links fill, called as a C program calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "data/DataBuffer.h"
#include "data/SampleData.h"
#include "dll/TavorinC.h"

namespace tavorin {
namespace {

// Checks the arrays of doubles that the C functions fill, without a device: Push puts samples into
// DataBuffer under the port's name, and the calls take them out again, one row after another. An
// IMU row has 18 columns, with the timestamp in column 0, acceleration from column 1 and the
// gyroscope from column 7; an ADC row is as wide as the caller asks. Buffered samples, and the
// last sample that later IMU rows are merged with, are kept per port beyond a single call, so the
// fixture clears both around its tests.
const char* const kCInterfaceRowsPort = "/dev/pts/9";
// Must spell the same port as the narrow name: DataBuffer is filled under this one and the C
// functions read under the other.
const std::wstring kCInterfaceRowsPortName = L"/dev/pts/9";
constexpr std::int32_t kCInterfaceRowsNode = 1;
constexpr std::uint64_t kAbsentBits = 0x7FF8000000000000ull;

// NaN is unequal to itself, so comparing doubles would fail even on the right value. The bits also
// pin down which NaN is written.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

Sample timed(double timestamp)
{
    Sample sample;
    SampleData::SetTimestamp(sample, timestamp, 0, true);
    return sample;
}

Sample accelerometer(double timestamp)
{
    Sample sample = timed(timestamp);
    SampleData::SetAccel(sample, timestamp + 0.1, timestamp + 0.2, timestamp + 0.3);
    return sample;
}

class CInterfaceRows : public testing::Test {
protected:
    void SetUp() override { DataBuffer::CleanUp(kCInterfaceRowsPortName); }
    void TearDown() override
    {
        // Drops the port's last samples too.
        setConnection(kCInterfaceRowsPort, false);
        DataBuffer::CleanUp(kCInterfaceRowsPortName);
    }

    // Static, so that the feeder thread's lambda can call it without capturing the fixture.
    static void Push(const Sample& sample, std::int32_t node = kCInterfaceRowsNode)
    {
        DataBuffer::Receive(kCInterfaceRowsPortName, static_cast<unsigned>(node), sample);
    }
};

TEST_F(CInterfaceRows, ColumnCounts)
{
    EXPECT_EQ(getImuColumns(), 18);
    EXPECT_EQ(getStatusColumns(), 5);
}

TEST_F(CInterfaceRows, AbsentQuantitiesAreNaNAndTheLastGyroscopeStays)
{
    Push(accelerometer(1.0));
    Push(accelerometer(2.0));
    // Filled with zeros so that a NaN found afterwards must have been written by the call.
    std::vector<double> rows(2 * 18, 0.0);
    ASSERT_EQ(getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, rows.data(), 2, 20), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const double* values = rows.data() + row * 18;
        EXPECT_EQ(values[0], row + 1.0);
        EXPECT_EQ(values[1], row + 1.1);
        EXPECT_EQ(values[3], row + 1.3);
        for (int column = 4; column < 18; ++column) {
            EXPECT_EQ(bitsOf(values[column]), kAbsentBits) << column;
        }
    }

    Sample turning = timed(3.0);
    SampleData::SetGyro(turning, 7.0, 8.0, 9.0);
    Push(turning);
    Push(accelerometer(4.0));
    Push(accelerometer(5.0));
    std::vector<double> later(3 * 18, 0.0);
    // Merging carries on across calls. The rows are timed 3, 4 and 5; the gyroscope value 7.0 from
    // the first repeats in the other two, while their acceleration is their own, 4.1 and 5.1.
    ASSERT_EQ(getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, later.data(), 3, 20), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const double* values = later.data() + row * 18;
        EXPECT_EQ(values[0], row + 3.0);
        EXPECT_EQ(values[7], 7.0);
        EXPECT_EQ(values[9], 9.0);
        // The accelerometer of sample 2 stays in the gyroscope's row.
        EXPECT_EQ(values[1], row == 0 ? 2.1 : row + 3.1);
    }
}

TEST_F(CInterfaceRows, TheNewestAreTakenAndTheRestDropped)
{
    for (int k = 0; k < 50; ++k) {
        Push(accelerometer(k));
    }
    std::vector<double> rows(10 * 18);
    // Of 50 waiting samples, timed 0 to 49, the ten newest come out oldest first, from 40 to 49.
    // The other 40 are discarded, not kept for the next call.
    ASSERT_EQ(getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, rows.data(), 10, 20), 10);
    EXPECT_EQ(rows[0], 40.0);
    EXPECT_EQ(rows[9 * 18], 49.0);
    EXPECT_TRUE(DataBuffer::GetSamples(kCInterfaceRowsPortName, kCInterfaceRowsNode, 100, false).empty());
}

TEST_F(CInterfaceRows, NothingArrivesWithinTheTimeOut)
{
    std::vector<double> rows(4 * 18);
    EXPECT_EQ(getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, rows.data(), 4, 20), 0);
    EXPECT_EQ(getADCSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, rows.data(), 4, 3, 20), 0);
}

// A time-out of 0 means no limit: the call returns only when all six rows are filled, whether the
// feeder runs before or during it. With fewer than six samples it would not return.
TEST_F(CInterfaceRows, WithoutTimeOutTheCallWaitsForEveryRow)
{
    std::thread feeder([] {
        for (int k = 0; k < 6; ++k) {
            Push(accelerometer(k));
        }
    });
    std::vector<double> rows(6 * 18);
    EXPECT_EQ(getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, rows.data(), 6, 0), 6);
    feeder.join();
    EXPECT_EQ(rows[5 * 18 + 1], 5.1);
}

TEST_F(CInterfaceRows, ASampleWithoutTimestampGivesNoRow)
{
    Push(accelerometer(1.0));
    Sample untimed;
    SampleData::SetAccel(untimed, 5.0, 5.0, 5.0);
    Push(untimed);
    Push(accelerometer(3.0));
    std::vector<double> rows(3 * 18, -1.0);
    // Three samples go in but only timed ones count, so the rows hold 1.0 and 3.0 and the third
    // keeps its -1.
    ASSERT_EQ(getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, rows.data(), 3, 20), 2);
    EXPECT_EQ(rows[18], 3.0) << "the untimed sample's row was overwritten";
    EXPECT_EQ(rows[2 * 18], -1.0) << "rows beyond stay as they were";
}

TEST_F(CInterfaceRows, RefusedArgumentsLeaveTheArrayAlone)
{
    // One sample is waiting, so a result of 0 below comes from the refusal and not from an empty
    // buffer.
    Push(accelerometer(1.0));
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they use only
        // namespace-scope constants.
        std::int32_t (*call)(double* values);
    };
    const Case cases[] = {
        {"imu rows -1", [](double* v) { return getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, v, -1, 20); }},
        {"imu rows 0", [](double* v) { return getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, v, 0, 20); }},
        {"imu null port", [](double* v) { return getImuSamples(nullptr, kCInterfaceRowsNode, v, 1, 20); }},
        {"imu empty port", [](double* v) { return getImuSamples("", kCInterfaceRowsNode, v, 1, 20); }},
        {"adc rows -1", [](double* v) { return getADCSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, v, -1, 3, 20); }},
        {"adc columns -1", [](double* v) { return getADCSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, v, 1, -1, 20); }},
        {"adc columns 0", [](double* v) { return getADCSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, v, 1, 0, 20); }},
        {"status rows 0", [](double* v) { return getStatusSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, v, 0); }},
        {"status null port", [](double* v) { return getStatusSamples(nullptr, kCInterfaceRowsNode, v, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values(4 * 18, -1.0);
        EXPECT_EQ(c.call(values.data()), 0);
        EXPECT_EQ(values, std::vector<double>(4 * 18, -1.0));
    }
    // Kept out of the table, whose loop supplies an array and inspects it afterwards.
    EXPECT_EQ(getImuSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, nullptr, 1, 20), 0);
    EXPECT_EQ(DataBuffer::GetSamples(kCInterfaceRowsPortName, kCInterfaceRowsNode, 10, false).size(), 1u) << "nothing was taken";
}

TEST_F(CInterfaceRows, AdcRowsHoldTheChannelsThatFit)
{
    Sample sample = timed(4.5);
    for (const std::uint32_t channel : {0u, 1u, 2u, 3u}) {
        SampleData::SetADC(sample, channel, 100.0 + channel);
    }
    // ADC rows are not merged: this gyroscope-only sample has no ADC value.
    Sample second = timed(5.0);
    SampleData::SetGyro(second, 1, 2, 3);
    Push(sample);
    Push(second);
    std::vector<double> rows(2 * 3, -1.0);
    // Three columns leave room for the timestamp and two channels. Channel n goes to column n, so
    // 1 and 2 appear as 101 and 102, channel 0 has no column and channel 3 does not fit.
    ASSERT_EQ(getADCSamples(kCInterfaceRowsPort, kCInterfaceRowsNode, rows.data(), 2, 3, 20), 2);
    EXPECT_EQ(rows[0], 4.5);
    EXPECT_EQ(rows[1], 101.0);
    EXPECT_EQ(rows[2], 102.0);
    EXPECT_EQ(rows[3], 5.0);
    EXPECT_EQ(bitsOf(rows[4]), kAbsentBits);
    EXPECT_EQ(bitsOf(rows[5]), kAbsentBits);
}

TEST_F(CInterfaceRows, LossStatisticsAreReadThenZeroed)
{
    Sample sample = accelerometer(1.0);
    SampleData::SetLostSamples(sample, 4);
    Push(sample);
    Push(accelerometer(2.0));
    std::uint64_t lost = 0;
    std::uint64_t received = 0;
    getDataLossStats(kCInterfaceRowsPort, kCInterfaceRowsNode, &lost, &received);
    EXPECT_EQ(lost, 4u);
    EXPECT_EQ(received, 2u);
    // The first read reset both counters, so the second sees 0 and 0.
    getDataLossStats(kCInterfaceRowsPort, kCInterfaceRowsNode, &lost, &received);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(received, 0u);

    // An unknown node, a null port and null outputs must each leave these marker values as they
    // are.
    lost = 7;
    received = 9;
    getDataLossStats(kCInterfaceRowsPort, 42, &lost, &received);
    getDataLossStats(nullptr, kCInterfaceRowsNode, &lost, &received);
    getDataLossStats(kCInterfaceRowsPort, kCInterfaceRowsNode, nullptr, nullptr);
    EXPECT_EQ(lost, 7u);
    EXPECT_EQ(received, 9u);
}

}  // namespace
}  // namespace tavorin
