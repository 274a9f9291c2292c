// Timings of the calibration dialog on large logs, printed for a person to
// read; nothing is asserted on them. Disabled in ordinary runs: run with
// --gtest_also_run_disabled_tests --gtest_filter='*CalibrationDialogTiming*'.
// TAVORIN_CALIBRATION_TIMING_MB sets the size of the one-node log (default 10).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tests/io/logger/ReplaySupport.h"
#include "wx/devices/CalibrationDialogFixture.h"
#include "wx/tracking/GraphDialog.h"

namespace studio::test {
namespace {

// Measures the dialog on large input with a steady clock and prints the seconds. The first two
// tests write a log and let the library's real calibration work on it; the third gives the plot
// long curves from prepared data. In each, the input is made before the clock starts. TearDown()
// then has the library drop the calibration of the last stored file.
double CalibrationSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CalibrationDialogTiming : public CalibrationDialogFixture {
protected:
    void TearDown() override
    {
        // frame is null when the set-up did not get that far. The removal comes before the
        // fixture's own TearDown(), while the library and the stored path can still be used.
        if (frame != nullptr) {
            library->CalibrateRemove(Stored().logfile);
        }
        CalibrationDialogFixture::TearDown();
    }
};

TEST_F(CalibrationDialogTiming, DISABLED_RunOnALargeLog)
{
    library->realCalibration = true;
    const char* sized = std::getenv("TAVORIN_CALIBRATION_TIMING_MB");
    const double megabytes = sized != nullptr ? std::atof(sized) : 10.0;
    tavorin::test::NodeLog log;
    const auto path = folder.Path() / "large.tvlog";
    // Adds 1000 records at a time until the size is reached, so the log may be somewhat larger
    // than asked for; the size printed is that of the file. Text that atof() cannot read counts as
    // 0 and adds nothing.
    while (double(log.fixture.Bytes().size()) < megabytes * 1e6) {
        log.Records(1000, 20);
    }
    log.Write(path);
    Dialog();
    const auto start = std::chrono::steady_clock::now();
    RunOn(wxString(path.string()));
    std::cout << "CalibrateUpdate and results through the dialog, "
              << double(std::filesystem::file_size(path)) / 1e6 << " MB: " << CalibrationSecondsSince(start)
              << " s\n";
    EXPECT_EQ(Nodes().GetCount(), 1u);
}

TEST_F(CalibrationDialogTiming, DISABLED_ResultsOfFortyNodes)
{
    library->realCalibration = true;
    tavorin::test::NodeLog log;
    // 10 to 48 makes 39 nodes, and the log's own node brings them to 40.
    for (unsigned node = 10; node < 49; ++node) {
        tavorin::test::LogFixtureNode entry;
        entry.node = node;
        entry.version = tavorin::test::versionResponse(11).GetRawData();
        entry.config = *tavorin::test::accelerometerConfig();
        log.fixture.Node(entry);
    }
    for (unsigned round = 0; round < 50; ++round) {
        log.Data(20);
        for (unsigned node = 10; node < 49; ++node) {
            log.Data(20, node);
        }
    }
    const std::wstring path = log.Write(folder.Path() / "forty.tvlog");
    Dialog();
    RunOn(path);
    ASSERT_EQ(Dialog().NodeIds().size(), 40u);
    const auto start = std::chrono::steady_clock::now();
    for (const unsigned node : Dialog().NodeIds()) {
        for (unsigned type = 1; type <= 3; ++type) {
            GetGuiLibrary().CalibrateGetResults(path, node, tavorin::ValueType(type));
        }
    }
    std::cout << "Three CalibrateGetResults for each of 40 nodes: " << CalibrationSecondsSince(start) << " s\n";
}

TEST_F(CalibrationDialogTiming, DISABLED_PlotOfOneHourAtOneKilohertz)
{
    // 3600 seconds at 1000 points a second, so the times run from 0 to 3599.999.
    constexpr std::size_t kPoints = 3600000;
    library->calibrationNodes = {5};
    std::vector<double> times(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        times[i] = double(i) / 1000.0;
    }
    library->calibrationData[5] = {times, std::vector<double>(kPoints, 9.7), std::vector<double>(kPoints, 9.8)};
    RunOn(File("hour.tvlog"));
    const auto start = std::chrono::steady_clock::now();
    Press("config_calibration_show_plot");
    ASSERT_EQ(Dialog().PlotWindows().size(), 1u);
    GraphDialog* window = Dialog().PlotWindows().begin()->second.get();
    // Update() paints what is pending at once, so that the painting falls inside the measured
    // time.
    window->Update();
    std::cout << "Plot window with 3 x 3.6 M points, made and painted: " << CalibrationSecondsSince(start) << " s\n";
}

}  // namespace
}  // namespace studio::test
