// Calibration jobs on recorded logs: the registry, the read in batches
// through the replay functions, the configuration the log held, the plot
// curves, and reads that fail.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/Calibrate.h"
#include "data/DeviceInfo.h"
#include "dll/TavorinAPI.h"
#include "support/FillerPeer.h"
#include "support/LogCapture.h"
#include "tests/io/logger/ReplaySupport.h"

namespace tavorin::test {
namespace {

// Tells whether a text begins with `start`. rfind from position 0 can match only there, so the
// rest of each text is not searched.
bool logged(const std::vector<std::string>& texts, const std::string& start)
{
    for (const auto& text : texts) {
        if (text.rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Fixture that puts a counting function between the job and the library's replay. `batches` gets
// one entry for each call, and `failingBatch` numbers the call to fail from 1, with 0 for none.
class CalibrateJob : public ReplayTest {
protected:
    void SetUp() override
    {
        // The library's replay functions, counting each batch's samples;
        // a batch may be made to fail.
        Calibrate::ReplayAccess counting;
        counting.getSamples = [this](const std::wstring& name, unsigned count) {
            // `batches` holds the calls already made, so its size plus one is the number of this
            // call: with failingBatch 3 and two entries, this is the one that throws.
            if (batches.size() + 1 == failingBatch) {
                // The failing call is counted too. Without the entry the number would stand still
                // and every later call would fail as well.
                batches.push_back(0);
                throw std::runtime_error("replay failed");
            }
            auto batch = ReplayGetSamples(name, count);
            std::size_t samples = 0;
            // A batch is grouped into entries, so its size alone would not be the number of
            // samples.
            for (const auto& entry : batch) {
                samples += entry.second.size();
            }
            batches.push_back(samples);
            return batch;
        };
        Calibrate::SetReplayAccess(counting);
    }
    void TearDown() override
    {
        // Jobs are registered outside the fixture and would carry over into the next test. The
        // counting function holds `this` and must be replaced before the fixture is gone.
        Calibrate::RemoveAll();
        Calibrate::SetReplayAccess({});
        ReplayTest::TearDown();
    }

    std::wstring Log(unsigned samples, const char* name = "walk.tvlog")
    {
        return NodeLog().Records(samples, 1).Write(dir.Path() / name);
    }

    static CalibrationSettings Settings(const std::wstring& file, std::uint32_t maxBurst)
    {
        // The last three flags are all on; UpdatingKeepsTheJobAndWhatItRead relies on that when it
        // turns one of them off and looks for the change.
        return CalibrationSettings(file, maxBurst, true, false, true, 2.0, 0.1, 50.0, 9.80665, 0.4905, 360.0, true,
                                   true, true);
    }

    std::vector<std::size_t> batches;
    std::size_t failingBatch = 0;
};

// `batches` lists the number of samples expected from each call, in call order, the closing short
// or empty one included.
struct BatchCase {
    const char* name;
    unsigned samples;
    std::uint32_t maxBurst;
    std::vector<std::size_t> batches;
};

class CalibrateBatches : public CalibrateJob, public testing::WithParamInterface<BatchCase> {};

TEST_P(CalibrateBatches, ReadTheWholeLogIntoRowsOfEqualLength)
{
    const BatchCase& row = GetParam();
    const std::wstring file = Log(row.samples);
    const auto job = Calibrate::Update(Settings(file, row.maxBurst));
    LogCapture log(-1);

    EXPECT_EQ(job->ReadLogfile(), std::set<unsigned>{NodeLog::kNode});
    EXPECT_EQ(batches, row.batches);
    // Compares two truth values, so the message must appear with a burst of 0 and must be absent
    // with any other.
    EXPECT_EQ(logged(log.Texts(), "ReadLogfile: maxBurst 0 read as 100"), row.maxBurst == 0);
    // The replay lives only while the read runs.
    EXPECT_FALSE(LogReader::HasLogReader(file, false));

    const CalibrationResults results = job->getResults(NodeLog::kNode, VALUE_ACCELERATION);
    std::vector<double> times;
    std::vector<double> norms;
    std::vector<double> applied;
    job->GetCalibrationData(NodeLog::kNode, results, times, norms, applied);
    // The lengths match the samples written however the log was cut into batches, so no row is
    // lost or doubled where two batches meet.
    EXPECT_EQ(times.size(), row.samples);
    EXPECT_EQ(norms.size(), row.samples);
    EXPECT_EQ(applied.size(), row.samples);
    // The node only has an accelerometer.
    EXPECT_TRUE(job->getTimestamps(NodeLog::kNode, VALUE_COMPASS).empty());
    EXPECT_TRUE(job->getTimestamps(NodeLog::kNode, VALUE_GYROSCOPE).empty());
}

// Reading goes on until a batch is shorter than the burst. 250 samples in bursts of 100 end with
// the 50, while 200 fill two batches exactly and need a third, empty one to show the end. A burst
// of 0 is read as 100, so 150 samples give 100 and 50.
INSTANTIATE_TEST_SUITE_P(
    Calibrate, CalibrateBatches,
    testing::Values(BatchCase{"LastBatchShort", 250, 100, {100, 100, 50}},
                    BatchCase{"ExactMultipleTakesAnEmptyBatch", 200, 100, {100, 100, 0}},
                    BatchCase{"OneBurstForAll", 30, 10000, {30}},
                    BatchCase{"MaxBurstZeroReadsWithTheDefault", 150, 0, {100, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrateJob, UpdatingKeepsTheJobAndWhatItRead)
{
    const std::wstring file = Log(20);
    const auto job = Calibrate::Update(Settings(file, 100));
    ASSERT_EQ(job->ReadLogfile().size(), 1u);
    const std::size_t batchesOfTheRead = batches.size();

    // With a burst of 7 the 20 samples would take three calls (7, 7, 6) instead of one, so a
    // second read could not go unnoticed in `batches`.
    CalibrationSettings changed = Settings(file, 7);
    changed.accelZeroOffset = false;
    LogCapture log(1);
    // The same pointer comes back: the file name identifies the job, and the other settings are
    // changed in place.
    EXPECT_EQ(Calibrate::Update(changed), job);
    EXPECT_TRUE(logged(log.Texts(), "Calibrate::Update old settings="));
    EXPECT_FALSE(job->Settings().accelZeroOffset);
    // Read once: the replay functions are not asked again.
    EXPECT_EQ(job->ReadLogfile(), std::set<unsigned>{NodeLog::kNode});
    EXPECT_EQ(batches.size(), batchesOfTheRead);
    EXPECT_EQ(job->getTimestamps(NodeLog::kNode, VALUE_ACCELERATION).size(), 20u);

    // A file without a job makes Remove answer false, and the job of the first file stays.
    EXPECT_FALSE(Calibrate::Remove(dir.Path().wstring() + L"/other.tvlog"));
    EXPECT_TRUE(Calibrate::Remove(file));
    EXPECT_EQ(Calibrate::Find(file), nullptr);
}

TEST_F(CalibrateJob, ResultsCarryTheRecordAndTheNodeTheLogDescribes)
{
    const std::wstring file = Log(40);
    const auto job = Calibrate::Update(Settings(file, 100));
    ASSERT_FALSE(job->ReadLogfile().empty());

    // The accelerometer is the triple-axis descriptor of id 0.
    const CalibrationResults results = job->getResults(NodeLog::kNode, VALUE_ACCELERATION);
    EXPECT_EQ(results.configType, CONFIG_TRIPLE_AXIS);
    EXPECT_EQ(results.sensorID, 0);
    EXPECT_EQ(results.convergence, 0.0);
    EXPECT_EQ(job->getDeviceInfo(NodeLog::kNode).hardwareID, 11u);
    // A node that the log does not describe gets a default answer, not an error.
    EXPECT_EQ(job->getDeviceInfo(NodeLog::kNode + 1).serialNr, 0u);
    // Through the library: the job answers for its log file.
    EXPECT_EQ(GetDeviceInfo(file, NodeLog::kNode).hardwareID, 11u);

    // No record found: nothing to plot.
    CalibrationResults none;
    none.configType = static_cast<ConfigType>(255);
    // The vectors start with a value each, so the test shows that the call clears them and does
    // not just leave them alone.
    std::vector<double> times{1.0};
    std::vector<double> norms{1.0};
    std::vector<double> applied{1.0};
    job->GetCalibrationData(NodeLog::kNode, none, times, norms, applied);
    EXPECT_TRUE(times.empty());
    EXPECT_TRUE(norms.empty());
    EXPECT_TRUE(applied.empty());
}

TEST_F(CalibrateJob, ALossFillingJobOfTheSameFileAnswersBeforeTheCalibration)
{
    const std::wstring file = Log(10);
    // The read must have happened: the device info that the job answers with comes from the log.
    ASSERT_FALSE(Calibrate::Update(Settings(file, 100))->ReadLogfile().empty());
    ASSERT_EQ(GetDeviceInfo(file, NodeLog::kNode).hardwareID, 11u);
    {
        // Both objects live only in this block. When it ends the filling job is out of the way and
        // the calibration job answers again, as the last check shows.
        const auto filler = FillerPeer::Idle(file, L"COM9");
        const auto registered = FillerPeer::Register(file, filler);
        // The job knows nothing of the node yet.
        EXPECT_EQ(GetDeviceInfo(file, NodeLog::kNode).hardwareID, 0u);
    }
    EXPECT_EQ(GetDeviceInfo(file, NodeLog::kNode).hardwareID, 11u);
}

TEST_F(CalibrateJob, AFileThatIsNoLogGivesNoNodes)
{
    const auto path = dir.Path() / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // job reads it.
    std::ofstream(path) << "no log here\n";
    const auto job = Calibrate::Update(Settings(path.wstring(), 100));
    LogCapture log(0);
    EXPECT_TRUE(job->ReadLogfile().empty());
    EXPECT_TRUE(logged(log.Texts(), "Cannot read file, wrong file type?"));
    // The file is refused before the first batch is asked for.
    EXPECT_TRUE(batches.empty());
}

TEST_F(CalibrateJob, AReadFailingInItsThirdBatchStartsAgainFromTheBeginning)
{
    const std::wstring file = Log(250);
    const auto job = Calibrate::Update(Settings(file, 100));
    failingBatch = 3;
    {
        LogCapture log(1);
        // Two batches of 100 succeed before the third throws, yet the job reports no node rather
        // than a partial result.
        EXPECT_TRUE(job->ReadLogfile().empty());
        EXPECT_TRUE(logged(log.Texts(), "LogAPI returned: replay failed"));
    }
    // Not left registered, where the next read would find it half read.
    EXPECT_FALSE(LogReader::HasLogReader(file, false));

    // Turns the failure off; clearing the list also restarts the numbering of the calls at 1.
    failingBatch = 0;
    batches.clear();
    EXPECT_EQ(job->ReadLogfile(), std::set<unsigned>{NodeLog::kNode});
    // A read that resumed after the second batch would list only the remaining 50 samples.
    EXPECT_EQ(batches, (std::vector<std::size_t>{100, 100, 50}));
    std::vector<double> times;
    std::vector<double> norms;
    std::vector<double> applied;
    job->GetCalibrationData(NodeLog::kNode, job->getResults(NodeLog::kNode, VALUE_ACCELERATION), times, norms,
                            applied);
    // 250 and not 450: the 200 rows of the failed attempt are gone and do not precede the new
    // ones.
    EXPECT_EQ(times.size(), 250u);
    EXPECT_EQ(norms.size(), 250u);
    EXPECT_EQ(applied.size(), 250u);
}

}  // namespace
}  // namespace tavorin::test
