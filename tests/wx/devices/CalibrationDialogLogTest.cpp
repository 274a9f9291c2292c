// Calibration runs through the dialog on logs written by the log writer's
// test kit, calibrated by the real library.
#include <cmath>
#include <cstdint>

#include "data/config/AccelConfig.h"
#include "data/config/GyroConfig.h"
#include "tests/calc/SphereSamples.h"
#include "tests/io/logger/ReplaySupport.h"
#include "wx/devices/CalibrationDialogFixture.h"

namespace studio::test {
namespace {

using tavorin::test::Axes;

// Hardware whose data records carry the fixed sensor channels without a map.
constexpr std::uint32_t kFixedChannelHardware = 6;
// This and kFixedGyro are the bit positions at which writeSphereLog sets each sensor's value in
// the first byte of a block.
constexpr unsigned kFixedAccel = 0;
constexpr unsigned kFixedGyro = 2;
// Samples per data record: one length byte holds a block of them.
constexpr std::size_t kSamplesPerRecord = 20;

// Appends each value as a signed 16-bit count, high byte first. A value of -1.0 with a factor of
// 0.01 becomes -100 and is stored as FF 9C. The quotient must fit into 16 bits, as nothing here
// clamps it.
void appendCounts(std::vector<std::uint8_t>& bytes, const Axes& values, double factor)
{
    for (const double value : values) {
        const auto raw = static_cast<std::int16_t>(std::lround(value / factor));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(raw) >> 8));
        bytes.push_back(static_cast<std::uint8_t>(raw));
    }
}

// A log of the nodes, in their order, with the fixed accelerometer and
// gyroscope records: each accelerometer turned over the sphere of gravity as
// seen through `scale` and `offset`, each gyroscope at rest reading `gyro`.
std::wstring writeSphereLog(const std::filesystem::path& path, const std::vector<unsigned>& nodes, const Axes& scale,
                            const Axes& offset, const Axes& gyro)
{
    // The same two config objects are stored with every node and supply the range factors for the
    // counts below, so the log describes the scaling its samples were written with.
    auto accelerometer = std::make_shared<tavorin::AccelConfig>();
    accelerometer->hardwareScale0 = false;
    auto gyroscope = std::make_shared<tavorin::GyroConfig>();
    tavorin::test::LogFixture log(tavorin::test::LogFixture::EmptyInfo());
    for (const unsigned address : nodes) {
        tavorin::test::LogFixtureNode node;
        node.node = address;
        node.version = tavorin::test::versionResponse(kFixedChannelHardware).GetRawData();
        node.config = *tavorin::test::timedConfig();
        node.config.AddConfig(accelerometer);
        node.config.AddConfig(gyroscope);
        log.Node(node);
    }

    const std::vector<Axes> readings = tavorin::test::DistortedSphere(200, 9.80665, scale, offset);
    unsigned frame = 0;
    // Each pass makes one record; 200 readings would give ten. The inner loop's std::min keeps a
    // last, partly filled record from reading past the end.
    for (std::size_t first = 0; first < readings.size(); first += kSamplesPerRecord) {
        // Puts the value 2 at each sensor's bit position: 2 shifted by 0 plus 2 shifted by 2 gives
        // 10.
        std::vector<std::uint8_t> block = {static_cast<std::uint8_t>((2u << kFixedAccel) | (2u << kFixedGyro))};
        for (std::size_t k = first; k < std::min(readings.size(), first + kSamplesPerRecord); ++k) {
            appendCounts(block, readings[k], accelerometer->GetRangeFactor());
            appendCounts(block, gyro, gyroscope->GetRangeFactor());
        }
        // The length counts itself. Twenty samples of 12 bytes and the leading byte make 241, so
        // 242 is written in front. More than 21 samples to a record would overflow this one byte.
        block.insert(block.begin(), static_cast<std::uint8_t>(block.size() + 1));
        ++frame;
        // Every node gets the same block under the same frame number, so the nodes of one log
        // differ only in their address.
        for (const unsigned address : nodes) {
            log.Data(address, frame, block);
        }
    }
    log.Write(path);
    return path.wstring();
}

// Reads a label's number with a decimal point whatever the locale. A label that is no number fails
// the test but does not stop it, since a function returning a value cannot use ASSERT.
double shown(const wxStaticText& label)
{
    double value = 0.0;
    EXPECT_TRUE(label.GetLabel().ToCDouble(&value)) << label.GetLabel();
    return value;
}

class CalibrationDialogLog : public CalibrationDialogFixture {
protected:
    void SetUp() override
    {
        CalibrationDialogFixture::SetUp();
        library->realCalibration = true;
    }
    void TearDown() override
    {
        // Stored() goes through frame, so this needs a frame and has to come before the base class
        // tears down. Only the log file named in the settings is removed from the library.
        if (frame != nullptr) {
            library->CalibrateRemove(Stored().logfile);
        }
        CalibrationDialogFixture::TearDown();
    }
};

TEST_F(CalibrationDialogLog, RunOnANodeLogShowsTheLibrarysResults)
{
    const std::wstring path =
        tavorin::test::NodeLog().Records(12, 20).Write(folder.Path() / "node5.tvlog");
    constexpr unsigned kNode = tavorin::test::NodeLog::kNode;
    Dialog();
    // Starts the run from the default settings, so that the results don't depend on what the
    // configuration held before.
    Press("config_calibration_load_defaults");

    RunOn(path);

    ASSERT_EQ(Nodes().GetCount(), 1u);
    EXPECT_EQ(Nodes().GetString(0), frame->NodeToStr(kNode, path, 1));
    EXPECT_TRUE(Nodes().IsEnabled());
    EXPECT_EQ(Dialog().NodeIds(), std::vector<unsigned>{kNode});
    const char* const prefixes[] = {"config_calibration_accel_", "config_calibration_compass_",
                                    "config_calibration_gyro_"};
    // The type number is cast to ValueType and, less one, picks the prefix, so the prefixes must
    // stay in the order of the values 1 to 3.
    for (unsigned type = 1; type <= 3; ++type) {
        const tavorin::CalibrationResults r =
            GetGuiLibrary().CalibrateGetResults(path, kNode, tavorin::ValueType(type));
        const std::pair<const char*, double> shown[] = {{"scale_x", r.scaleX},   {"scale_y", r.scaleY},
                                                        {"scale_z", r.scaleZ},   {"offset_x", r.offsetX},
                                                        {"offset_y", r.offsetY}, {"offset_z", r.offsetZ}};
        for (const auto& [suffix, value] : shown) {
            const wxString name = wxString(prefixes[type - 1]) + suffix;
            // Compared as text: the dialog must show the library's own result, rounded to five
            // decimals.
            EXPECT_EQ(Label(name).GetLabel(), wxString::Format("%.5f", value)) << name;
        }
    }
    EXPECT_TRUE(Button("config_calibration_show_plot").IsEnabled());

    // A second run on the same file reuses what was read and takes the new settings.
    Click("config_calibration_accel_zero");
    RunOn(path);
    EXPECT_TRUE(Stored().accelZeroOffset);
    const tavorin::CalibrationResults zero = GetGuiLibrary().CalibrateGetResults(path, kNode, tavorin::VALUE_ACCELERATION);
    // With the zero offset chosen, the fit aims at 0 instead of gravity, which shows that the
    // second run did not just return the first result.
    EXPECT_EQ(zero.target, 0.0);
    EXPECT_EQ(Label("config_calibration_accel_offset_x").GetLabel(), wxString::Format("%.5f", zero.offsetX));
    // The node list is filled anew by each run; appending to it would give two entries here.
    EXPECT_EQ(Nodes().GetCount(), 1u);
}

// A node lying still in one pose: the default sphere fit of its accelerometer
// is refused, said in the info bar, shown neutral and not offered for use.
TEST_F(CalibrationDialogLog, ARefusedFitIsReportedAndNotOffered)
{
    const std::wstring path = tavorin::test::NodeLog().Records(12, 20).Write(folder.Path() / "still.tvlog");
    Dialog();
    Press("config_calibration_load_defaults");

    RunOn(path);

    // The node must be listed even though its accelerometer fit is refused.
    ASSERT_EQ(Dialog().NodeIds(), std::vector<unsigned>{tavorin::test::NodeLog::kNode});
    const tavorin::CalibrationResults r =
        GetGuiLibrary().CalibrateGetResults(path, tavorin::test::NodeLog::kNode, tavorin::VALUE_ACCELERATION);
    // The rest of the test means something only if the fit was refused, and the info bar is
    // expected to quote this very text.
    ASSERT_FALSE(r.error.empty());
    EXPECT_EQ(Dialog().InfoBarText(), wxString::Format("Node %u, accelerometer: no result, %s",
                                                       tavorin::test::NodeLog::kNode, wxString(r.error)));
    EXPECT_EQ(Dialog().InfoBarFlags(), wxICON_ERROR);
    for (const char* suffix : {"scale_x", "scale_y", "scale_z", "offset_x", "offset_y", "offset_z"}) {
        const wxString cell = Label(wxString("config_calibration_accel_") + suffix).GetLabel();
        double shown = 0.0;
        // Parsing alone is not enough, as a text such as "nan" may count as a number; the cell
        // must hold a finite one.
        EXPECT_TRUE(cell.ToCDouble(&shown) && std::isfinite(shown)) << suffix << " shows " << cell;
    }
    EXPECT_EQ(Label("config_calibration_accel_scale_x").GetLabel(), wxString::Format("%.5f", r.scaleX));
    // The refused accelerometer blocks the use of the results, while the plot stays available for
    // looking at the readings.
    EXPECT_FALSE(Button("config_calibration_use_result").IsEnabled());
    EXPECT_TRUE(Button("config_calibration_show_plot").IsEnabled());
}

TEST_F(CalibrationDialogLog, SphereLogShowsTheKnownScaleAndOffset)
{
    // The values differ from axis to axis, and the offsets in sign too, so a mix-up of axes or a
    // lost sign would show.
    const Axes scale{1.1, 0.9, 1.05};
    const Axes offset{0.2, -0.3, 0.1};
    const Axes resting{0.5, -0.25, 1.0};
    const std::wstring path = writeSphereLog(folder.Path() / "sphere.tvlog", {tavorin::test::NodeLog::kNode}, scale, offset, resting);
    Dialog();
    Press("config_calibration_load_defaults");
    // Turned by hand, the sphere's neighbouring samples differ by far more
    // than a resting threshold.
    Click("config_calibration_accel_filter");

    RunOn(path);

    ASSERT_EQ(Dialog().NodeIds(), std::vector<unsigned>{tavorin::test::NodeLog::kNode});
    // The readings are whole counts: the fit is as close as they allow.
    const double gyroCount = tavorin::GyroConfig().GetRangeFactor();
    const char* const axes[] = {"x", "y", "z"};
    for (std::size_t c = 0; c < 3; ++c) {
        const wxString accelScale = wxString("config_calibration_accel_scale_") + axes[c];
        const wxString accelOffset = wxString("config_calibration_accel_offset_") + axes[c];
        EXPECT_NEAR(shown(Label(accelScale)), scale[c], 1e-3) << accelScale;
        EXPECT_NEAR(shown(Label(accelOffset)), offset[c], 1e-2) << accelOffset;
        // The gyroscope's zero offset cancels its resting reading.
        const wxString gyroScale = wxString("config_calibration_gyro_scale_") + axes[c];
        const wxString gyroOffset = wxString("config_calibration_gyro_offset_") + axes[c];
        EXPECT_EQ(Label(gyroScale).GetLabel(), "1.00000") << gyroScale;
        // A resting reading of 0.5 has to give an offset of about -0.5. Rounding to whole counts
        // shifts a reading by at most half a count, so one count is tolerance enough.
        EXPECT_NEAR(shown(Label(gyroOffset)), -resting[c], gyroCount) << gyroOffset;
        for (const wxString& name : {accelScale, accelOffset, gyroScale, gyroOffset}) {
            // Colour() returns an invalid colour for a label in its default colour, so this checks
            // that none of the good results is highlighted.
            EXPECT_FALSE(Colour(name).IsOk()) << name;
        }
    }
    EXPECT_TRUE(Button("config_calibration_use_result").IsEnabled());
    EXPECT_TRUE(Button("config_calibration_show_plot").IsEnabled());
}

TEST_F(CalibrationDialogLog, NodesOfALogAreListedByIdAndTheFirstIsSelected)
{
    // Node 9 is written before node 4, so the expected 4, 9 can only come from sorting by ID.
    // Scale 1 and offset 0 leave the sphere undistorted, as the results don't matter here.
    const std::wstring path = writeSphereLog(folder.Path() / "two.tvlog", {9, 4}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0});
    Identify(path, 9);
    Identify(path, 4);
    Dialog();
    Press("config_calibration_load_defaults");

    RunOn(path);

    EXPECT_EQ(Dialog().NodeIds(), (std::vector<unsigned>{4, 9}));
    ASSERT_EQ(Nodes().GetCount(), 2u);
    EXPECT_EQ(Nodes().GetString(0), frame->NodeToStr(4, path, 1));
    EXPECT_EQ(Nodes().GetString(1), frame->NodeToStr(9, path, 1));
    // Index 0 is node 4, the lowest ID, and not node 9, which comes first in the log.
    EXPECT_EQ(Nodes().GetSelection(), 0);
}

}  // namespace
}  // namespace studio::test
