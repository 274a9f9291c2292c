// Live spectra fed by the built library: one simulated radio node streams its
// accelerometer at 100 Hz on a pseudo-terminal, the library transforms it and
// the frame's own timer plots the spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "sim/SimDevice.h"
#include "wx/controls/MathPlot.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/MainToolbarKit.h"
#include "wx/support/SimGatewayKit.h"

namespace {

using studio::test::PumpUntil;

// The node number serves as address, slot and identity number of the simulated node, and later as
// the key for its samples and its plot layer.
constexpr unsigned kSpectrumGateway = 0x8001;
constexpr unsigned kSpectrumNode = 5;
constexpr unsigned kSpectrumHardware = 6;
constexpr unsigned kSpectrumFrameSize = 4;
// 2^8 points per transform: 129 bins.
constexpr unsigned kSpectrumPower = 8;

// A graph channel for the transform of one acceleration axis; the axis is the value index.
GraphSpec SpectrumOf(unsigned axis)
{
    return GraphSpec(tavorin::VALUE_ACCELERATION, axis, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_FFT);
}

// Sets up two visible spectrum cells, a simulated gateway with one node behind it, and a frame
// attached to both. The helpers below read what the library has returned and what the frame has
// plotted, and serve as wait conditions.
class MainFrameFFTOnSim : public studio::test::SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        // A skip inside the base SetUp returns from that function alone, so it has to be checked
        // here before a simulator is built on a fixture that is not ready.
        if (IsSkipped()) {
            return;
        }
        // Leaves cells 0 and 1 visible and hides the other fourteen.
        for (unsigned cell = 0; cell < 16; ++cell) {
            settings.graphHidden[cell] = cell > 1;
        }
        settings.graphTypes[0] = SpectrumOf(0);
        settings.graphTypes[1] = SpectrumOf(1);
        settings.visualizeData = true;
        settings.plotUpdateFFTpower = kSpectrumPower;
        // An average over one spectrum shows each transform as it comes, so no earlier data
        // lingers in the plots.
        settings.plotUpdateFFTaveraging = 1;
        settings.plotUpdateFFTlogaritmicFreq = false;
        settings.plotUpdateFFTlogaritmic = false;

        tavorin::sim::SimDevice::Options options;
        options.record = false;
        auto sim = std::make_unique<tavorin::sim::SimDevice>(options);
        // The node added further down is marked as routed, so this gateway is what it is reached
        // through.
        sim->AddNode(studio::test::RadioGatewaySpec(kSpectrumGateway));

        tavorin::sim::SimNodeSpec node;
        node.address = kSpectrumNode;
        node.identity = tavorin::sim::NodeIdentity::Node(kSpectrumHardware, kSpectrumNode);
        node.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
        sampling->frameSize = kSpectrumFrameSize;
        // The rate fixes the frequency axis: the spectrum ends at half of it, 50 Hz, and
        // neighbouring bins lie 100 / 256 Hz apart.
        sampling->freq = 100;
        node.config.AddConfig(sampling);
        node.config.AddConfig(std::make_shared<tavorin::AccelConfig>());
        node.routed = true;
        node.slot = kSpectrumNode;
        node.channels = {{0, tavorin::Channel(16, 3, tavorin::CONFIG_ACCEL)}};
        sim->AddNode(node);
        // Ownership of the simulator passes on here, and the local pointer is empty afterwards.
        // The settings above are filled in before the frame is made.
        AttachAndMakeFrame(std::move(sim), true);
    }
    // True once the frame has a hardware identity for the node and the library holds its sampling
    // configuration. Both arrive over the link, so the test has to wait for them.
    bool Known()
    {
        const tavorin::TavorinConfig config = tavorin::GetConfiguration(port.ToStdWstring(), kSpectrumNode);
        return frame->GetDeviceInfo(port, kSpectrumNode).hardwareID != 0 &&
               config.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING);
    }
    // Counts sample positions and not just received samples: a sample that reports 3 lost ones
    // before it adds 4. Gives 0 while the node has delivered nothing.
    std::size_t Delivered() const
    {
        const auto found = recording->returnedSamples.find(kSpectrumNode);
        std::size_t count = 0;
        if (found != recording->returnedSamples.end()) {
            for (const tavorin::Sample& sample : found->second) {
                count += 1 + sample.lostSamples;
            }
        }
        return count;
    }
    // The node's series in one cell, or null while the node has no layer or the cell has no such
    // series. The negative layer must be ruled out before the cast, which would turn it into a
    // huge index.
    const mpFXYVector* Spectrum(unsigned cell)
    {
        const int layer = frame->GetLayerIndex(kSpectrumNode);
        const auto& cells = frame->GetPlotSeries();
        if (layer < 0 || cell >= cells.size() || static_cast<std::size_t>(layer) >= cells[cell].size()) {
            return nullptr;
        }
        return cells[cell][static_cast<std::size_t>(layer)];
    }
    // The library's transform calls, for a failure message.
    std::string SpectrumCalls() const
    {
        std::string text;
        // Each call is cut to 200 characters and the whole text to 4000, which keeps a failure
        // message readable after a long stream.
        for (const wxString& call : recording->calls) {
            if (call.Contains("FFT") || call.Contains("SamplingFrequency")) {
                text += call.Left(200).ToStdString() + "\n";
            }
        }
        return text.substr(0, 4000);
    }
    // Renders both spectrum cells, fitted to their data, side by side into
    // the build tree's screenshot folder.
    void SaveSpectra(const wxString& name)
    {
        std::vector<wxBitmap> shots;
        for (const unsigned cell : {0u, 1u}) {
            // The order matters: the window takes its current size, then fits the view to the
            // data, then draws the bitmap from both.
            mpWindow* window = frame->GetPlotWindows()[cell];
            window->UpdateSize();
            window->Fit();
            window->CreatePlotBitmap();
            shots.push_back(window->GetPlotBitmap());
        }
        // A failure here leaves this helper alone; the calling test carries on.
        ASSERT_TRUE(shots[0].IsOk() && shots[1].IsOk());
        wxBitmap both(shots[0].GetWidth() + shots[1].GetWidth(), std::max(shots[0].GetHeight(), shots[1].GetHeight()));
        {
            // The inner block ends the device context before the bitmap is saved, because a bitmap
            // should not be used elsewhere while it is still selected into one.
            wxMemoryDC dc(both);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.DrawBitmap(shots[0], 0, 0);
            dc.DrawBitmap(shots[1], shots[0].GetWidth(), 0);
        }
        // Registers the PNG handler just once per process; wxImage owns it from then on.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        const wxString folder = wxString(studio::test::StudioBuildDir()) + "/screenshots";
        // The full flag creates missing parent folders and accepts a folder that is already there.
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        EXPECT_TRUE(both.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
    }
    // Asks for an exact number of points, so a series that is empty or of another transform size
    // does not count.
    bool Plotted(unsigned cell, unsigned long points)
    {
        const mpFXYVector* series = Spectrum(cell);
        return series != nullptr && series->GetDataSize() == points;
    }
};

// Transforms of 256 points give 256 / 2 + 1 = 129 bins, and 512 samples fill two such windows.
TEST_F(MainFrameFFTOnSim, FiveHundredTwelveSamplesGiveASpectrumUpToHalfTheRate)
{
    ASSERT_TRUE(studio::test::OpenSimLink(port));
    ASSERT_TRUE(PumpUntil([&] { return Known(); }));
    studio::test::ChooseSerialLink(*frame, port);
    // An assertion that fails inside the helper above ends only that helper, so the test has to
    // stop itself.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(settings.portStates[port], PORT_OPEN);

    // The library transforms a window at most every 500 ms, when a value
    // arrives: the node keeps streaming until both cells show a spectrum.
    ASSERT_TRUE(studio::test::StreamUntil(*device, [&] { return Delivered() >= 512 && Plotted(0, 129) && Plotted(1, 129); }))
        << Delivered() << " samples\n"
        << SpectrumCalls();
    const mpFXYVector* spectrum = Spectrum(0);
    {
        // Holds the series while its points are read. The block ends the lock before the window is
        // resized and drawn below.
        const mpFXYDataLocker lock(spectrum);
        EXPECT_EQ(spectrum->GetX(0), 0.0);
        // Bin k lies at k * 100 / 256 Hz, so bin 128 is at exactly 50 Hz.
        EXPECT_DOUBLE_EQ(spectrum->GetX(128), 50.0);
        EXPECT_DOUBLE_EQ(spectrum->GetX(1), 100.0 / 256);
    }
    // Shown without the toolbar, whose drop-down arrows fail to paint on
    // the test display.
    frame->GetToolbar()->Hide();
    frame->SetSize(wxSize(1200, 700));
    frame->Show();
    // The new size reaches the plot windows through events, so the picture waits until the second
    // one has really grown.
    EXPECT_TRUE(PumpUntil([&] { return frame->GetPlotWindows()[1]->GetSize().GetWidth() > 300; }))
        << frame->GetPlotWindows()[1]->GetSize().GetWidth();
    SaveSpectra("MainFrameSpectraLinear");
    frame->SetAxisScales(true, false, settings.plotXaxisSeconds);
    // The changed scales alter positions and values but not the number of bins, so the same 129
    // points are awaited.
    ASSERT_TRUE(studio::test::StreamUntil(*device, [&] { return Plotted(0, 129) && Plotted(1, 129); }));
    SaveSpectra("MainFrameSpectraLogarithmic");
}

}  // namespace
