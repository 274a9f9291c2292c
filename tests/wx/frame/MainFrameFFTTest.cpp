// The main window's live spectra on the scripted library: a spectrum turned
// into bins, amplitudes and averages, the logarithmic axes, spectra too short
// to read, where the sampling frequency comes from, and the polling of new
// spectra and the restart of the transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/frame/PollingFixture.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/SensorSettingsFixture.h"

namespace {

using studio::test::Config;
using studio::test::Generic;

constexpr std::size_t kPoints = 4096;  // N of the transform
// With 4096 points this rate puts the bins 100 / 4096 = 0.0244140625 Hz apart, a value that a
// double holds exactly.
constexpr double kRate = 100.0;

// A graph channel for the transform of one value, chosen by its type and index.
GraphSpec Spectrum(tavorin::ValueType type, unsigned index)
{
    return GraphSpec(type, index, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_FFT);
}

// 2N doubles, all zero but the given bins' real parts.
std::vector<double> Transform(std::size_t points, const std::map<std::size_t, double>& realParts)
{
    // Real and imaginary parts alternate, so bin k has its real part at 2k. Transform(8, {{1,
    // 4.0}}) gives 16 values with 4.0 at index 2. Bins must be below the number of points, since
    // the write is not range checked.
    std::vector<double> values(2 * points, 0.0);
    for (const auto& [bin, re] : realParts) {
        values[2 * bin] = re;
    }
    return values;
}

// Opens one node with a single visible spectrum cell, averaging off and linear axes. The tests
// either hand a spectrum straight to PlotFFT or leave one in the scripted library for
// UpdateFFTPlots to fetch.
class MainFrameFFT : public studio::test::PollingFrame {
protected:
    void SetUp() override
    {
        PollingFrame::SetUp();
        // The base SetUp may skip the test, which does not stop this function by itself.
        if (IsSkipped()) {
            return;
        }
        for (unsigned cell = 0; cell < 16; ++cell) {
            settings.graphHidden[cell] = cell != 0;
        }
        settings.graphTypes[0] = Spectrum(tavorin::VALUE_ACCELERATION, 0);
        settings.visualizeData = true;
        settings.plotUpdateFFTaveraging = 1;
        settings.plotUpdateFFTlogaritmic = false;
        settings.plotUpdateFFTlogaritmicFreq = false;
        // The frame is started after the settings are in place, and the node is opened on the
        // running frame.
        Start();
        OpenNode();
    }
    // Puts a rate where the frame keeps the ones it has learned, so that a direct PlotFFT has a
    // frequency axis without asking the library.
    void NoteRate(double rate) { frame->GetNodeDataMaps().fftFrequencies[kNode][0] = rate; }
    // Returns the points by value, so a result can be kept and compared after the next spectrum.
    std::vector<std::pair<double, double>> Cell0() const { return Points(Series(0, 0)); }
    // The amplitude scale is 2 / (n - 1) with n = N/2 + 1: a real part of
    // N/4 reads as amplitude 1 at N = 4096 (1024 * 2 / 2048).
    static double RealFor(double amplitude) { return amplitude * 1024.0; }
};

// Of 4096 complex values the first 4096 / 2 + 1 = 2049 are plotted, from 0 Hz up to and including
// half the rate.
TEST_F(MainFrameFFT, ASpectrumBecomesBinsFromZeroToHalfTheRate)
{
    NoteRate(kRate);
    ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(kPoints, {{100, 1024.0}})));
    const auto points = Cell0();
    ASSERT_EQ(points.size(), 2049u);
    for (std::size_t bin = 0; bin < points.size(); ++bin) {
        // Asserts instead of expecting, so a wrong axis stops at its first bad bin and does not
        // report two thousand of them.
        ASSERT_DOUBLE_EQ(points[bin].first, bin * 0.0244140625) << bin;
    }
    EXPECT_DOUBLE_EQ(points.back().first, 50.0);
    EXPECT_DOUBLE_EQ(points[100].second, 1.0);
    EXPECT_DOUBLE_EQ(points[99].second, 0.0);

    settings.plotUpdateFFTlogaritmic = true;
    // Drops the average gathered in linear amplitude, so that the decibel value is formed from the
    // new spectrum alone.
    frame->GetNodeDataMaps().fftAverages.clear();
    ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(kPoints, {{0, 2048.0}, {100, 1024.0}})));
    EXPECT_NEAR(Cell0()[100].second, 0.0, 1e-12) << "amplitude 1 is 0 dB";
}

// Feeds one bin with rising amplitudes to pin down the averaging rule, then changes the transform
// size under the running average.
TEST_F(MainFrameFFT, AmplitudesAverageOverTheLastSpectraAndRestartOnANewSize)
{
    settings.plotUpdateFFTaveraging = 4;
    NoteRate(kRate);
    std::vector<double> shown;
    for (const double amplitude : {1.0, 2.0, 3.0, 4.0, 5.0}) {
        ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(kPoints, {{7, RealFor(amplitude)}})));
        shown.push_back(Cell0()[7].second);
    }
    // While fewer than four spectra have come, the plain mean is shown: (1 + 2 + 3 + 4) / 4 = 2.5.
    // From then on the old average weighs three parts and the new value one: (3 * 2.5 + 5) / 4 =
    // 3.125. A true mean of the last four would be 3.5.
    EXPECT_EQ(shown, (std::vector<double>{1.0, 1.5, 2.0, 2.5, 3.125}));

    // N = 8: n = 5, scale 2 / 4; a real part of 4 reads as amplitude 2.
    ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(8, {{1, 4.0}})));
    const auto restarted = Cell0();
    ASSERT_EQ(restarted.size(), 5u);
    EXPECT_DOUBLE_EQ(restarted[1].second, 2.0) << "the first of a new average";
    // The count starts over at 1 with the new size. Averages of 2049 bins cannot be continued with
    // 5.
    EXPECT_EQ(frame->GetNodeDataMaps().fftAveragingCounts[kNode][0], 1);
}

// Zero amplitude has no finite logarithm. Such a bin is expected to keep its earlier value, so
// that neither the plot nor the running average takes in minus infinity.
TEST_F(MainFrameFFT, ADecibelBinOfNoAmplitudeKeepsItsPlaceAndAverage)
{
    settings.plotUpdateFFTlogaritmic = true;
    NoteRate(kRate);
    ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(kPoints, {{0, RealFor(2.0)}, {1, RealFor(1.0)}})));
    const double before = Cell0()[0].second;
    EXPECT_NEAR(before, 20.0 * std::log10(2.0), 1e-12);
    // The same spectrum without bin 0, whose amplitude is now zero while bin 1 stays at 1.
    ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(kPoints, {{1, RealFor(1.0)}})));
    const auto points = Cell0();
    EXPECT_EQ(points[0].first, 0.0);
    // Compared exactly, since the old value must be left alone and not worked out again.
    EXPECT_EQ(points[0].second, before);
    EXPECT_DOUBLE_EQ(points[1].first, 0.0244140625);
}

// The axis shows 10 * log10(f), which is negative below 1 Hz. Bins are 0.0244140625 Hz apart, so
// bin 40 at 0.9765625 Hz is the last one below and bin 41 at 1.0009765625 Hz the first above.
TEST_F(MainFrameFFT, LogarithmicFrequencyFoldsTheBinsBelowOneHertzOntoZero)
{
    settings.plotUpdateFFTlogaritmicFreq = true;
    NoteRate(kRate);
    std::map<std::size_t, double> realParts;
    // Gives the low bins a real amplitude, so that the zeros expected for bins 0 to 39 show they
    // were skipped and not merely empty.
    for (std::size_t bin = 0; bin < 60; ++bin) {
        realParts[bin] = RealFor(1.0);
    }
    // Two different amplitudes around 1 Hz, because the value interpolated between equal ones
    // could not be told from a plain copy.
    realParts[40] = RealFor(2.0);
    realParts[41] = RealFor(4.0);
    ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(kPoints, realParts)));
    const auto points = Cell0();
    // The skipped bins stay in the series as points at the origin, so the number of points is the
    // same as on the linear axis.
    ASSERT_EQ(points.size(), 2049u);
    for (std::size_t bin = 0; bin < 40; ++bin) {
        EXPECT_EQ(points[bin], std::make_pair(0.0, 0.0)) << "skipped bin " << bin;
    }
    const double x40 = 10.0 * std::log10(0.9765625);
    const double x41 = 10.0 * std::log10(1.0009765625);
    EXPECT_EQ(points[40].first, 0.0);
    // Bin 40 is moved to x = 0 and takes the value on the line between both bins there. With x40
    // about -0.1030 and x41 about 0.0042 that is 2 + 2 * 0.960, or about 3.92.
    EXPECT_NEAR(points[40].second, 2.0 + (4.0 - 2.0) * (0.0 - x40) / (x41 - x40), 1e-12);
    EXPECT_NEAR(points[41].first, 0.00424, 1e-5);
    EXPECT_DOUBLE_EQ(points[41].first, x41);
    EXPECT_DOUBLE_EQ(points[41].second, 4.0);
}

// An unreadable spectrum still returns true, since the node has a series; it just leaves the plot
// as it was.
TEST_F(MainFrameFFT, SpectraTooShortToReadAreIgnoredInBothFrequencyModes)
{
    NoteRate(kRate);
    for (const bool logFrequency : {false, true}) {
        settings.plotUpdateFFTlogaritmicFreq = logFrequency;
        // Starts each mode with a fresh average, so the second round does not build on what the
        // first one left.
        frame->GetNodeDataMaps().fftAverages.clear();
        ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(kPoints, {{3, RealFor(1.0)}})));
        const auto kept = Cell0();
        // Two values make a single bin, for which the amplitude scale 2 / (n - 1) would divide by
        // zero. Five values do not form whole pairs, and the last spectrum has no values at all.
        for (const std::vector<double>& spectrum :
             {std::vector<double>{1.0, 2.0}, std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0}, std::vector<double>{}}) {
            EXPECT_TRUE(frame->PlotFFT(0, kNode, spectrum)) << spectrum.size();
            EXPECT_EQ(Cell0(), kept) << "series and average stay, " << spectrum.size() << " values";
        }
        // Four values: two bins; bin 1 has no neighbour to interpolate with.
        EXPECT_TRUE(frame->PlotFFT(0, kNode, {8.0, 0.0, 1.0, 0.0}));
        // Two bins are the smallest spectrum that is plotted: n - 1 is 1, so the scale is finite.
        const auto two = Cell0();
        ASSERT_EQ(two.size(), 2u) << logFrequency;
        EXPECT_FALSE(std::isnan(two[0].second));
        EXPECT_FALSE(std::isnan(two[1].second));
    }
}

TEST_F(MainFrameFFT, ANodeWithoutSeriesIsNotPlotted)
{
    // Node 9 was never opened here, so it has no series to fill, and this is what false reports.
    EXPECT_FALSE(frame->PlotFFT(0, 9, Transform(8, {{1, 4.0}})));
}

// Each case: the records of node 7, the cell's channel and the library call expected.
struct RateSourceCase {
    std::string name;
    std::vector<std::shared_ptr<tavorin::AbstractConfig>> records;
    // Goes into cell 0, the one spectrum cell that is visible.
    GraphSpec channel;
    // The end of the expected library call, after the port and node: the three remaining arguments
    // as text.
    std::string expected;
};

// Three groups on sampling channels 30, 31 and 32, and two inputs. Input 3 samples on channel 31,
// which is that of group 1, so the lookup has to go from the input to its channel and from there
// to the group.
std::shared_ptr<tavorin::ADC2Config> AnalogGroups()
{
    auto record = std::make_shared<tavorin::ADC2Config>();
    record->groups.resize(3);
    record->groups[0].samplingChannel = 30;
    record->groups[1].samplingChannel = 31;
    record->groups[2].samplingChannel = 32;
    tavorin::ADCInputDescriptor other;
    other.inputADCIndex = 1;
    other.samplingChannel = 30;
    tavorin::ADCInputDescriptor third;
    third.inputADCIndex = 3;
    third.samplingChannel = 31;
    record->inputs = {other, third};
    return record;
}

// Checks which record the frame names when it asks for a rate. A generic sensor is named by its
// own number, a dedicated record by index 0, and an analog input by its group or its sensor.
TEST_F(MainFrameFFT, TheSamplingFrequencyIsAskedWhereTheChannelsRecordKeepsIt)
{
    // Wraps one sensor of the given number in a generic record, as does the lambda below for
    // single-axis sensors.
    const auto triple = [](std::uint8_t sensor) {
        return Generic(tavorin::CONFIG_TRIPLE_AXIS, {std::make_shared<tavorin::TripleAxisConfig>(sensor, 1, 0)});
    };
    const auto single = [](std::uint8_t sensor) {
        return Generic(tavorin::CONFIG_SINGLE_AXIS, {std::make_shared<tavorin::SingleAxisConfig>(sensor, 1, 0)});
    };
    // The last argument is -1 except for the analog input on a single-axis sensor, where input 3
    // gives 4.
    const std::vector<RateSourceCase> cases = {
        {"acceleration on triple-axis sensor 5", {triple(5)}, Spectrum(tavorin::VALUE_ACCELERATION, 0), "4, 5, -1"},
        {"acceleration, own extended record",
         {std::make_shared<tavorin::AccelConfigExt>()},
         Spectrum(tavorin::VALUE_ACCELERATION, 0),
         "18, 0, -1"},
        {"acceleration, own record", {std::make_shared<tavorin::AccelConfig>()},
         Spectrum(tavorin::VALUE_ACCELERATION, 0), "2, 0, -1"},
        {"temperature on single-axis sensor 7", {single(7)}, Spectrum(tavorin::VALUE_TEMPERATURE, 0), "12, 7, -1"},
        {"temperature without a generic sensor", {}, Spectrum(tavorin::VALUE_TEMPERATURE, 0), "7, 0, -1"},
        {"analog input 3 on single-axis sensor 2", {single(2)}, Spectrum(tavorin::VALUE_ADC, 3), "12, 2, 4"},
        {"analog input 3 in the second group", {AnalogGroups()}, Spectrum(tavorin::VALUE_ADC, 3), "17, 1, -1"},
        {"GNSS", {}, Spectrum(tavorin::VALUE_GPS, 0), "1, 0, -1"},
    };
    // The dialog is made first because the loop hands it each configuration directly.
    const std::shared_ptr<SensorConfigDialog>& sensors = frame->GetSensorConfigDialog(true);
    ASSERT_TRUE(sensors);
    // A node of its own per case: the dialog keeps the first configuration of a node.
    unsigned node = 20;
    for (const RateSourceCase& c : cases) {
        ++node;
        Know(node);
        settings.graphTypes[0] = c.channel;
        // Restarts after the cell's channel has changed, which also forgets the rates noted so
        // far.
        frame->RestartFFT();
        const auto config = Config(c.records);
        // The configuration goes to the library and to the dialog, so both give the same answer
        // about the node.
        library->configurations.insert_or_assign({port.ToStdWstring(), node}, *config);
        sensors->ConfigUpdate(port, node, config);
        // A spectrum has to be waiting, because it is the update with a spectrum at hand that
        // needs the rate.
        library->spectra[port.ToStdWstring()][node] = Transform(8, {{1, 4.0}});
        ClearRecords();
        frame->UpdateFFTPlots();
        const std::string expected =
            "GetSamplingFrequency(\"" + port.ToStdString() + "\", " + std::to_string(node) + ", " + c.expected + ")";
        // The whole call is matched and must occur exactly once.
        EXPECT_EQ(LibraryCalls(expected), 1u) << c.name << "\n" << library->calls.back();
        // The script holds no rate for these nodes, so the frame falls back to 200.
        EXPECT_DOUBLE_EQ(frame->GetNodeDataMaps().fftFrequencies[node][0], 200.0)
            << c.name << ": no rate from the library";
    }
}

// The noted rate saves a library call per spectrum, at the price that a changed rate stays unseen
// until ResetFFTfreq is called.
TEST_F(MainFrameFFT, ARateFromTheLibraryIsNotedUntilReset)
{
    // Half of this rate is the last frequency of the spectrum, which is how the test reads the
    // rate in use.
    library->samplingFrequencies[{port.ToStdWstring(), kNode}] = 100.0;
    library->spectra[port.ToStdWstring()][kNode] = Transform(kPoints, {{1, 1.0}});
    frame->UpdateFFTPlots();
    EXPECT_DOUBLE_EQ(Cell0().back().first, 50.0);

    // A new rate shows only once the noted one is forgotten.
    library->samplingFrequencies[{port.ToStdWstring(), kNode}] = 500.0;
    library->spectra[port.ToStdWstring()][kNode] = Transform(kPoints, {{1, 1.0}});
    // Clears the first question from the record, so that the zero below speaks for the second
    // update alone.
    ClearRecords();
    frame->UpdateFFTPlots();
    EXPECT_EQ(LibraryCalls("GetSamplingFrequency"), 0u);
    EXPECT_DOUBLE_EQ(Cell0().back().first, 50.0);
    frame->ResetFFTfreq(kNode);
    library->spectra[port.ToStdWstring()][kNode] = Transform(kPoints, {{1, 1.0}});
    frame->UpdateFFTPlots();
    EXPECT_EQ(LibraryCalls("GetSamplingFrequency"), 1u);
    // After the reset the new rate is fetched and the axis ends at 500 / 2 = 250 Hz.
    EXPECT_DOUBLE_EQ(Cell0().back().first, 250.0);
}

// The scripted library knows no rate here either, but on a replay connection the replay setting
// takes the place of the usual 200.
TEST_F(MainFrameFFT, AReplayWithoutRateUsesTheReplaySetting)
{
    settings.replaySamplingRate = 500;
    const wxString replay = "log:x";
    frame->SelectConnection({replay, "", 4, 0}, true);
    Pump();
    // The port is marked open by hand after the queued events have run, since spectra are not
    // fetched from a port that is not open.
    settings.portStates[replay] = PORT_OPEN;
    frame->AddKnownNode(replay, kNode);
    frame->CacheDeviceInfo(replay, studio::test::Identity(kNode, 11, kNode + 100));
    library->spectra[replay.ToStdWstring()][kNode] = Transform(8, {{1, 4.0}});
    frame->UpdateFFTPlots();
    EXPECT_DOUBLE_EQ(frame->GetNodeDataMaps().fftFrequencies[kNode][0], 500.0);
}

// Breaks one condition at a time: first plotting is off on an open port, then it is on with the
// port not connected. Neither update may fetch.
TEST_F(MainFrameFFT, SpectraAreTakenOnlyWhilePlottingOnAnOpenPort)
{
    library->spectra[port.ToStdWstring()][kNode] = Transform(8, {{1, 4.0}});
    settings.visualizeData = false;
    ClearRecords();
    frame->UpdateFFTPlots();
    settings.visualizeData = true;
    settings.portStates[port] = PORT_NOT_CONNECTED;
    frame->UpdateFFTPlots();
    EXPECT_EQ(LibraryCalls("FFTGet"), 0u);

    settings.portStates[port] = PORT_OPEN;
    frame->UpdateFFTPlots();
    // With both conditions met the waiting spectrum is fetched once, and its 8 points appear as 5
    // bins.
    EXPECT_EQ(LibraryCalls("FFTGet"), 1u);
    EXPECT_EQ(Cell0().size(), 5u);
}

// The rate is asked for but never noted for the gateway, so the question comes back with the next
// spectrum.
TEST_F(MainFrameFFT, AGatewaysSpectrumIsNotPlottedAndItsRateIsAskedAgain)
{
    constexpr unsigned kGateway = 1;
    frame->AddKnownNode(port, kGateway);
    // The node is made known with a serial connection, unlike the identities used for ordinary
    // nodes in these tests.
    frame->CacheDeviceInfo(port, studio::test::Identity(kGateway, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    // The second round is the point of the loop: a noted rate would make its count 0.
    for (int round = 0; round < 2; ++round) {
        library->spectra[port.ToStdWstring()][kGateway] = Transform(8, {{1, 4.0}});
        ClearRecords();
        frame->UpdateFFTPlots();
        EXPECT_EQ(LibraryCalls("GetSamplingFrequency"), 1u) << round;
        EXPECT_EQ(frame->GetNodeDataMaps().fftFrequencies[kGateway].count(0), 0u);
    }
}

// Fitting happens once, on the first spectrum. Doing it again later would throw away the part of
// the plot the user has moved to.
TEST_F(MainFrameFFT, TheFirstSpectrumFitsTheCellAndLaterOnesRedrawIt)
{
    mpWindow* window = frame->GetPlotWindows()[0];
    library->spectra[port.ToStdWstring()][kNode] = Transform(8, {{1, 4.0}});
    frame->UpdateFFTPlots();
    EXPECT_TRUE(window->IsFitted());
    EXPECT_TRUE(window->NeedsRedraw());

    // A view moved by the user stays with the next spectrum.
    window->SetPosX(-3.0);
    const double moved = window->GetView().posX;
    library->spectra[port.ToStdWstring()][kNode] = Transform(8, {{1, 8.0}});
    frame->UpdateFFTPlots();
    EXPECT_DOUBLE_EQ(window->GetView().posX, moved);
    // Shows that the second spectrum did arrive although the view stayed: with 8 points the scale
    // is 2 / 4, so a real part of 8 reads as 4.
    EXPECT_DOUBLE_EQ(Cell0()[1].second, 4.0);
}

// Cells 0 and 1 are visible and cell 2 is a hidden spectrum, which must not be started.
TEST_F(MainFrameFFT, ARestartStopsForgetsAndStartsTheShownSpectrumCells)
{
    settings.graphTypes[1] = Spectrum(tavorin::VALUE_GYROSCOPE, 2);
    settings.graphHidden[1] = false;
    settings.graphTypes[2] = Spectrum(tavorin::VALUE_COMPASS, 1);
    settings.graphHidden[2] = true;
    // Noting a rate and plotting once fills the maps, so finding them empty after the restart
    // means something.
    NoteRate(kRate);
    ASSERT_TRUE(frame->PlotFFT(0, kNode, Transform(8, {{1, 4.0}})));
    ClearRecords();
    frame->RestartFFT();
    // Builds the expected text from the ChannelSpec part of the cell's graph setting, which is
    // what the library is given.
    const auto started = [&](unsigned cell) {
        return "FFTStart(" + static_cast<const tavorin::ChannelSpec&>(settings.graphTypes[cell]).ToString() + ")";
    };
    // The full list is compared: the stop comes first, then one start per visible spectrum cell in
    // cell order.
    EXPECT_EQ(library->calls, (std::vector<wxString>{"FFTStop()", started(0), started(1)}));
    const auto& maps = frame->GetNodeDataMaps();
    EXPECT_TRUE(maps.fftFrequencies.empty());
    EXPECT_TRUE(maps.fftAveragingCounts.empty());
    EXPECT_TRUE(maps.fftAverages.empty());

    // With plotting switched off a restart still stops the running transforms but starts none.
    settings.visualizeData = false;
    ClearRecords();
    frame->RestartFFT();
    EXPECT_EQ(library->calls, std::vector<wxString>{"FFTStop()"});
}

}  // namespace
