// The C interface's status rows and firmware update status, from events
// handed to its listener as the links hand them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/SampleData.h"
#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/TavorinC.h"
#include "dll/TavorinListener.h"
#include "io/RRPHandler.h"

namespace tavorin {
namespace {

const char* const kCInterfaceStatusPort = "/dev/pts/9";
const std::wstring kCInterfaceStatusPortName = L"/dev/pts/9";
constexpr unsigned kCInterfaceStatusNode = 1;

// Sets battery and inside temperature only. The external input and RSSI columns of a row made from
// this sample therefore have no value.
Sample statusSample(double timestamp, double battery)
{
    Sample sample;
    SampleData::SetTimestamp(sample, timestamp, 0, true);
    SampleData::SetStatus(sample, STATUS_BAT_VOLTAGE, StatusValue{true, battery, 0});
    SampleData::SetStatus(sample, STATUS_TEMP_INSIDE, StatusValue{true, 21.5, 0});
    return sample;
}

// Puts its own listener into the state the C functions read, so a test can feed events in through
// the listener and read the results back through the C interface. Googletest builds a new fixture
// for each test, so no status or firmware result carries over from one test to the next.
class CInterfaceStatus : public testing::Test {
protected:
    // The listener a connect makes, without a link: the events come from
    // the test.
    void SetUp() override { capi::GetState().listener = listener; }
    // Disconnecting empties the listener slot in the shared state, which would otherwise outlive
    // the test. The fixture's own pointer keeps the object alive until the fixture is destroyed.
    void TearDown() override { setConnection(kCInterfaceStatusPort, false); }

    // Takes both vectors by value and moves them into shared pointers. A caller that passes a
    // named vector keeps its copy and can deliver it again.
    void Deliver(std::vector<Sample> samples, std::vector<TavorinCommands> commands = {}) const
    {
        listener->Received(kCInterfaceStatusPortName, kCInterfaceStatusNode, nullptr,
                           std::make_shared<std::vector<TavorinCommands>>(std::move(commands)),
                           std::make_shared<std::vector<Sample>>(std::move(samples)));
    }
    // Takes the kind as a plain number and casts it, so a test table can hold the numeric values
    // directly.
    void Report(std::uint32_t kind, bool success, const std::wstring& message = L"") const
    {
        listener->ReceivedServiceResponse(
            kCInterfaceStatusPortName, kCInterfaceStatusNode, std::make_shared<RRPProgress>(success, static_cast<RRPInfoType>(kind), message));
    }

    const std::shared_ptr<TavorinListener> listener = std::make_shared<TavorinListener>();
};

TEST_F(CInterfaceStatus, TheListKeepsItsNewestAndRowsShowTheNewest)
{
    std::vector<Sample> many;
    // Timestamps run from 0 to 1049 and battery values rise by 0.001 per sample, so a value read
    // back identifies the sample it came from.
    for (int k = 0; k < 1050; ++k) {
        many.push_back(statusSample(k, 3.0 + k / 1000.0));
    }
    Deliver(many);
    const auto kept = listener->TakeStatusSamples(kCInterfaceStatusPortName, kCInterfaceStatusNode);
    // Of 1050 samples the oldest 100 are gone: 1050 - 100 = 950, and the first one left has
    // timestamp 100.
    ASSERT_EQ(kept.size(), 950u);
    EXPECT_EQ(kept.front().timestamp, 100.0);

    Deliver(many);
    // A row is five doubles: timestamp, battery, inside temperature, external input and RSSI.
    // Column c of row r is at r * 5 + c, and the buffer must hold five times the row count passed
    // in.
    std::vector<double> rows(10 * 5);
    ASSERT_EQ(getStatusSamples(kCInterfaceStatusPort, kCInterfaceStatusNode, rows.data(), 10), 10);
    // With room for ten rows, the ten newest samples come back oldest first: 1040 in row 0 up to
    // 1049 in row 9.
    EXPECT_EQ(rows[0], 1040.0);
    EXPECT_EQ(rows[9 * 5], 1049.0);
    EXPECT_DOUBLE_EQ(rows[9 * 5 + 1], 4.049);
    EXPECT_EQ(rows[9 * 5 + 2], 21.5);
    // A value that no sample has supplied is reported as NaN, not as zero.
    EXPECT_TRUE(std::isnan(rows[9 * 5 + 3]));
    EXPECT_TRUE(std::isnan(rows[9 * 5 + 4]));
}

TEST_F(CInterfaceStatus, NothingNewRepeatsTheLastStatus)
{
    // The -1 filling makes it visible which rows a call has written.
    std::vector<double> rows(3 * 5, -1.0);
    EXPECT_EQ(getStatusSamples(kCInterfaceStatusPort, kCInterfaceStatusNode, rows.data(), 3), 0) << "no status yet";

    Sample radio;
    SampleData::SetTimestamp(radio, 8.0, 0, true);
    SampleData::SetRSSI(radio, -61.0);
    // The second sample carries only a timestamp and an RSSI. Its row takes the battery value 3.9
    // from the sample before it.
    Deliver({statusSample(7.0, 3.9), radio});
    ASSERT_EQ(getStatusSamples(kCInterfaceStatusPort, kCInterfaceStatusNode, rows.data(), 3), 2);
    EXPECT_EQ(rows[5], 8.0);
    EXPECT_EQ(rows[5 + 1], 3.9) << "merged from the entry before";
    EXPECT_EQ(rows[5 + 4], -61.0);

    std::fill(rows.begin(), rows.end(), -1.0);
    // Both rows were handed out by the call before, so this one returns a single row with the last
    // merged status. Row 1 keeps its -1.
    ASSERT_EQ(getStatusSamples(kCInterfaceStatusPort, kCInterfaceStatusNode, rows.data(), 3), 1);
    EXPECT_EQ(rows[0], 8.0);
    EXPECT_EQ(rows[1], 3.9);
    EXPECT_EQ(rows[4], -61.0);
    EXPECT_EQ(rows[5], -1.0);
}

TEST_F(CInterfaceStatus, AStatusResponseOnAnEmptyListStartsAtTimeZero)
{
    // Battery, inside temperature and external input, as id and raw value pairs.
    const std::vector<std::uint8_t> payload{0x00, 0xC8, 0x20, 0x19, 0x40, 0x01};
    const auto response =
        std::make_shared<ServiceStatusResponse>(payload.data(), static_cast<std::uint32_t>(payload.size()),
                                                ServiceStatusV2);
    ASSERT_TRUE(response->IsValid());
    // No sample comes with the response, so there is no timestamp to take over and the row starts
    // at 0.
    Deliver({}, {TavorinCommands(response)});
    std::vector<double> rows(5);
    ASSERT_EQ(getStatusSamples(kCInterfaceStatusPort, kCInterfaceStatusNode, rows.data(), 1), 1);
    EXPECT_EQ(rows[0], 0.0);
    // The expected numbers are read from the parsed response, so this checks how values reach the
    // columns, not how the payload is decoded.
    EXPECT_EQ(rows[1], response->measurements.at(STATUS_BAT_VOLTAGE).value);
    EXPECT_EQ(rows[2], response->measurements.at(STATUS_TEMP_INSIDE).value);
    EXPECT_EQ(rows[3], response->measurements.at(STATUS_POWER_INPUT_PRESENT).value);
    EXPECT_TRUE(std::isnan(rows[4]));
}

TEST_F(CInterfaceStatus, FirmwareStatusFollowsTheProgressReports)
{
    struct Step {
        std::uint32_t kind;
        bool success;
        const wchar_t* message;
        std::int32_t status;
    };
    // The steps run in order on one listener, so a row's expected status can depend on the rows
    // before it. After the failed kind 16, the successful kinds 5 and 17 leave the 2 in place, and
    // only kind 15 with "Rebooting" moves it to 1. Kind 15 gives 0 when its message is "OK", so
    // the message counts as well as the kind.
    const Step steps[] = {
        {0, true, L"Validating and Reprogramming...", 1},
        {15, true, L"OK", 0},
        {16, false, L"broken", 2},
        {13, false, L"hardware", 2},
        {13, true, L"hardware", 1},
        {16, false, L"broken", 2},
        {5, true, L"", 2},
        {17, true, L"OK", 2},
        {15, true, L"Rebooting", 1},
        {17, true, L"OK", 1},
        {15, true, L"OK", 0},
        {7, true, L"", 1},
        {18, true, L"updated from 1.2.3 to 1.2.4", 0},
        {0, true, L"Validating and Reprogramming...", 1},
        {18, false, L"update from 1.2.3 to 1.2.4 failed: the node still runs 1.2.3", 2},
    };
    EXPECT_EQ(getFirmwareUpdateStatus(), 0) << "a new listener";
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << step.kind);
        Report(step.kind, step.success, step.message);
        EXPECT_EQ(getFirmwareUpdateStatus(), step.status);
    }
    // Other service responses leave it alone.
    listener->ReceivedServiceResponse(kCInterfaceStatusPortName, kCInterfaceStatusNode, std::make_shared<RRPResponse>(false, 3));
    EXPECT_EQ(getFirmwareUpdateStatus(), 2);
}

TEST_F(CInterfaceStatus, WithoutAListenerThereIsNothingToReport)
{
    // A sample and a failed report arrive first, so the zeros below come from the removed listener
    // and not from a lack of events.
    Deliver({statusSample(1.0, 3.3)});
    Report(16, false);
    setConnection(kCInterfaceStatusPort, false);
    EXPECT_FALSE(capi::GetState().listener);
    std::vector<double> rows(5, -1.0);
    EXPECT_EQ(getStatusSamples(kCInterfaceStatusPort, kCInterfaceStatusNode, rows.data(), 1), 0);
    // The buffer is left untouched when no row is returned.
    EXPECT_EQ(rows, std::vector<double>(5, -1.0));
    EXPECT_EQ(getFirmwareUpdateStatus(), 0);
}

}  // namespace
}  // namespace tavorin
