// The live plot grid fed by the built library: a simulated gateway with two
// radio motion nodes on a pseudo-terminal, polled by the frame's own timer.
// The points of every shown cell are the samples the library handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/ChannelSpec.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/GuiListener.h"
#include "wx/MainFrameFixture.h"
#include "wx/SimGatewayKit.h"
#include "wx/MainToolbarKit.h"
#include "wx/CommandLine.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"

namespace {

using studio::test::JournalEntries;
using studio::test::PumpUntil;
using PointList = std::vector<std::pair<double, double>>;

// Checks that what the live plots draw equals, point for point, what the library handed out.
// SetUp() puts a recording library in place, builds the simulated nodes and creates the frame;
// OpenAndSelect() then brings up the link and has to succeed before any data is sent. From there
// the test steps the device by whole frames, lets PollUntilDelivered() run the frame's timer, and
// compares Points(), read from the plot, with Expected(), computed from the recording. The
// recording is the shared reference: both the waiting and the expected values come from it.
constexpr unsigned kGateway = 0x8001;
constexpr unsigned kImuHardware = 6;
// Each address also serves as the node's slot. Identities() and the test name 5 and 6 directly, so
// they have to change together with this list.
const std::vector<unsigned> kRadioNodes{5, 6};
// Four samples per frame at the default 50 frames per second: 200 Hz.
constexpr unsigned kFrameSize = 4;
// With 4 samples per frame this makes 400 samples per node.
constexpr unsigned kTwoSecondsOfFrames = 100;
// The numbers index both settings.graphTypes and the frame's plot series, so the expected and the
// drawn points of a cell belong to the same graph. Cells 3 and 7 are left out.
constexpr unsigned kShownCells[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

// Acceleration, compass and rate of turn on channels 0, 1 and 2, at the
// default sampling rate.
tavorin::TavorinConfig MotionConfig()
{
    tavorin::TavorinConfig config;
    config.AddConfig(std::make_shared<tavorin::RadioConfig>());
    auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
    sampling->frameSize = kFrameSize;
    config.AddConfig(sampling);
    config.AddConfig(std::make_shared<tavorin::AccelConfig>());
    config.AddConfig(std::make_shared<tavorin::CompassConfig>());
    // Known() takes the presence of this part as the sign that a node's configuration has reached
    // the library, so removing it would make OpenAndSelect() wait in vain.
    config.AddConfig(std::make_shared<tavorin::GyroConfig>());
    return config;
}

class LivePlotsOnSim : public studio::test::ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        // A skip in the base class only leaves the base's own SetUp(), so it has to be asked for
        // here before anything is built.
        if (IsSkipped()) {
            return;
        }
        // Comes before MakeFrame(), so the recording is already in place for whatever the frame
        // asks of the library while it is being built.
        install = std::make_unique<studio::test::GuiLibraryInstall>(recording);
        answer = wxNO;  // no box is expected
        settings.autoUpdate = false;

        tavorin::sim::SimDevice::Options options;
        options.record = false;
        device = std::make_unique<tavorin::sim::SimDevice>(options);
        tavorin::sim::SimNodeSpec gateway;
        gateway.address = kGateway;
        gateway.identity = tavorin::sim::NodeIdentity::Gateway(1);
        gateway.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        device->AddNode(gateway);
        for (const unsigned address : kRadioNodes) {
            tavorin::sim::SimNodeSpec node;
            node.address = address;
            node.identity = tavorin::sim::NodeIdentity::Node(kImuHardware, address);
            node.config = MotionConfig();
            node.routed = true;
            node.slot = address;
            node.channels = {{0, tavorin::Channel(16, 3, tavorin::CONFIG_ACCEL)},
                             {1, tavorin::Channel(16, 3, tavorin::CONFIG_COMPASS)},
                             {2, tavorin::Channel(16, 3, tavorin::CONFIG_GYRO)}};
            device->AddNode(node);
        }
        device->Attach(terminal);
        // This path identifies the link from here on: the frame's and the library's calls about
        // the connection and its nodes take it as the port.
        port = terminal->SlavePath();

        MakeFrame();
        frame->SetOptions(studio::ReadCommandLine({L"-m", L"0"}, 0).options);
        // Kept in the fixture because TearDown() has to unregister the same listener that is
        // registered here.
        listener = frame->GetGuiListener();
        GetGuiLibrary().ConnectionAddListener(listener, L"");
    }
    void TearDown() override
    {
        // A skipped test has no frame and nothing to undo. Where there is a frame, the device
        // exists too, since SetUp() creates it earlier. The listener goes first, then the
        // connection, and only then does the simulated device leave the terminal.
        if (frame != nullptr) {
            tavorin::ConnectionRemoveListener(listener, L"");
            tavorin::ConnectionRemove(port.ToStdWstring());
            device->Detach();
        }
        install.reset();
        ScriptedMainFrame::TearDown();
    }

    // Opens the link through the library, waits until the frame knows every
    // node and the library their configuration, and chooses the link in the
    // connect drop-down.
    void OpenAndSelect()
    {
        // The link is opened only after the journal shows that the frame has got through this
        // start-up step. The assertions here end just this helper, so the caller must ask
        // HasFatalFailure() before it continues.
        ASSERT_TRUE(PumpUntil([&] { return Noted("ConnectionDialog::Initialize()"); }));
        ASSERT_TRUE(studio::test::OpenSimLink(port));
        ASSERT_TRUE(PumpUntil([&] { return Known(); })) << Identities();
        frame->AddConnection({port, "", tavorin::CONNECTION_SERIAL, 1}, false);
        wxMenuItem* entry = studio::test::ConnectEntry(*frame, port);
        ASSERT_NE(entry, nullptr);
        studio::test::ChooseEntry(*frame, entry);
        Pump();
        ASSERT_EQ(frame->GetSerial(), port);
        ASSERT_EQ(settings.portStates[port], PORT_OPEN);
    }
    bool Known()
    {
        // The extra one is the gateway, so three addresses are expected.
        if (frame->GetAddrIDs(port).size() != kRadioNodes.size() + 1) {
            return false;
        }
        for (const unsigned node : kRadioNodes) {
            const tavorin::DeviceInfo info = frame->GetDeviceInfo(port, node);
            const tavorin::TavorinConfig config = tavorin::GetConfiguration(port.ToStdWstring(), node);
            // The two halves arrive separately: the identity is read from the frame and the
            // configuration from the library. A hardware ID of 0 stands for an identity that is
            // not there yet.
            if (info.hardwareID == 0 || !config.HasConfig(tavorin::CONFIG_GYRO)) {
                return false;
            }
        }
        // The gateway is asked for its identity only; it was given just a radio configuration, so
        // waiting for a gyro part would never end well.
        return frame->GetDeviceInfo(port, kGateway).hardwareID != 0;
    }
    // Text for the message of a failed wait. "configured 0" is normal for the gateway and telling
    // only for nodes 5 and 6.
    std::string Identities()
    {
        std::string text = std::to_string(frame->GetAddrIDs(port).size()) + " nodes\n";
        for (const unsigned node : {5u, 6u, kGateway}) {
            const tavorin::DeviceInfo info = frame->GetDeviceInfo(port, node);
            const tavorin::TavorinConfig config = tavorin::GetConfiguration(port.ToStdWstring(), node);
            text += std::to_string(node) + ": type " + std::to_string(info.hardwareID) + " serial " +
                    std::to_string(info.serialNr) + " configured " +
                    std::to_string(config.HasConfig(tavorin::CONFIG_GYRO)) + "\n";
        }
        return text;
    }
    bool Noted(const std::string& entry) const
    {
        const std::vector<std::string> entries = JournalEntries();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
    // The samples the library handed out for the node, counted with the
    // ones it reported lost.
    std::size_t Delivered(unsigned node) const
    {
        // A node without any samples yet has no entry and counts as 0. Lost samples are added so
        // that a drop does not stall the wait: after 102 frames with one dropped, 404 samples
        // arrive, 403 counting 1 and one counting 1 + 4, which gives 408.
        const auto found = recording->returnedSamples.find(node);
        std::size_t count = 0;
        if (found != recording->returnedSamples.end()) {
            for (const tavorin::Sample& sample : found->second) {
                count += 1 + sample.lostSamples;
            }
        }
        return count;
    }
    // Runs the frame's timer until the library has handed out `samples` of
    // every radio node (lost ones included).
    bool PollUntilDelivered(std::size_t samples)
    {
        return PumpUntil([&] {
            return std::all_of(kRadioNodes.begin(), kRadioNodes.end(),
                               [&](unsigned node) { return Delivered(node) >= samples; });
        });
    }

    // What the cell of the node should hold: the value of every sample the
    // library handed out that has one, after a gap for each reported loss.
    PointList Expected(unsigned cell, unsigned node) const
    {
        PointList points;
        const GraphSpec& channel = settings.graphTypes[cell];
        // at() throws for a node without samples, so this is called only after
        // PollUntilDelivered() has succeeded.
        for (const tavorin::Sample& sample : recording->returnedSamples.at(node)) {
            if (!sample.timestampValid) {
                continue;
            }
            // The gap is a point without a value at the time of the sample that reported the loss,
            // placed before that sample's own value. However many samples were lost, it is a
            // single point.
            if (sample.lostSamples != 0 && settings.plotLossAsGap) {
                points.emplace_back(sample.timestamp, std::nan(""));
            }
            double value = 0;
            if (tavorin::DataGetValue(sample, channel, value)) {
                points.emplace_back(sample.timestamp, value);
            }
        }
        return points;
    }
    mpFXYVector* Series(unsigned cell, unsigned node)
    {
        const int layer = frame->GetLayerIndex(node);
        const auto& cells = frame->GetPlotSeries();
        // The negative index is tested before the cast, which would turn it into a huge number.
        // Callers get null for a cell or node that has no series.
        if (layer < 0 || cell >= cells.size() || static_cast<std::size_t>(layer) >= cells[cell].size()) {
            return nullptr;
        }
        return cells[cell][static_cast<std::size_t>(layer)];
    }
    static PointList Points(const mpFXYVector& series)
    {
        PointList points;
        for (unsigned long index = 0; index < series.GetDataSize(); ++index) {
            points.emplace_back(series.GetX(index), series.GetY(index));
        }
        return points;
    }
    static bool SamePoints(const PointList& left, const PointList& right)
    {
        // NaN is unequal even to itself, so gaps would never match under a plain comparison. Other
        // values must be exactly equal, since both sides stem from the same samples.
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        // The sizes are compared first because std::equal() runs to the end of the left list only
        // and would read past a shorter right one.
        return left.size() == right.size() &&
               std::equal(left.begin(), left.end(), right.begin(), [&](const auto& a, const auto& b) {
                   return same(a.first, b.first) && same(a.second, b.second);
               });
    }
    wxString LegendLoss(unsigned node) const
    {
        LegendListCtrl* legend = frame->GetLegend();
        const long row = legend->GetItemIndex(node);
        // Empty text stands for a node that has no row as well as for a figure not yet filled in,
        // so the test can simply wait until the text is no longer empty.
        return row < 0 ? wxString() : legend->GetItemText(row, legend->GetColPos(LegendListCtrl::COL_LOSS));
    }

    std::shared_ptr<GuiListener> listener;
    // Shared with the installed library, so the samples can still be read through the fixture
    // while the frame polls.
    std::shared_ptr<studio::test::RecordingGuiLibrary> recording =
        std::make_shared<studio::test::RecordingGuiLibrary>();
    std::unique_ptr<studio::test::GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    wxString port;
};

TEST_F(LivePlotsOnSim, TwoSecondsOfTwoNodesAndADroppedFrame)
{
    OpenAndSelect();
    if (HasFatalFailure()) {
        return;
    }
    device->Step(kTwoSecondsOfFrames);
    ASSERT_TRUE(PollUntilDelivered(kTwoSecondsOfFrames * kFrameSize))
        << Delivered(5) << " and " << Delivered(6) << " samples";

    // The gateway has no channels and sends no motion data, so it must not get a plot layer; each
    // cell then holds exactly two series.
    EXPECT_LT(frame->GetLayerIndex(kGateway), 0);
    for (const unsigned cell : kShownCells) {
        EXPECT_EQ(frame->GetPlotSeries()[cell].size(), kRadioNodes.size()) << "cell " << cell;
        for (const unsigned node : kRadioNodes) {
            const mpFXYVector* series = Series(cell, node);
            ASSERT_NE(series, nullptr) << "cell " << cell << ", node " << node;
            EXPECT_EQ(series->name, wxString::Format("%u", node));
            const PointList points = Points(*series);
            EXPECT_EQ(points.size(), kTwoSecondsOfFrames * kFrameSize) << "cell " << cell << ", node " << node;
            EXPECT_TRUE(SamePoints(points, Expected(cell, node))) << "cell " << cell << ", node " << node;
            // Nothing has been dropped so far, so a gap here would be one the plot made up.
            EXPECT_TRUE(std::none_of(points.begin(), points.end(),
                                     [](const auto& point) { return std::isnan(point.second); }));
        }
    }

    // Node 5's next frame never reaches the line.
    device->Faults().At(tavorin::sim::Direction::Send, tavorin::sim::FrameKind::Data).dropNext = 1;
    // Two frames are needed: the first is lost, and only the arrival of the second lets the
    // library notice it. The wait is for 102 frames, or 408 samples, for either node.
    device->Step(2);
    ASSERT_TRUE(PollUntilDelivered((kTwoSecondsOfFrames + 2) * kFrameSize));
    const std::vector<tavorin::Sample>& samples = recording->returnedSamples.at(5);
    const auto after = std::find_if(samples.begin(), samples.end(),
                                    [](const tavorin::Sample& sample) { return sample.lostSamples != 0; });
    ASSERT_NE(after, samples.end());
    // A dropped frame costs all of its 4 samples, reported together on the first sample that
    // follows.
    EXPECT_EQ(after->lostSamples, kFrameSize);
    for (const unsigned cell : kShownCells) {
        const PointList points = Points(*Series(cell, 5));
        const auto isGap = [](const auto& point) { return std::isnan(point.second); };
        EXPECT_EQ(std::count_if(points.begin(), points.end(), isGap), 1) << "cell " << cell;
        const auto gap = std::find_if(points.begin(), points.end(), isGap);
        ASSERT_NE(gap, points.end()) << "cell " << cell;
        EXPECT_EQ(gap->first, after->timestamp) << "cell " << cell;
        EXPECT_TRUE(SamePoints(points, Expected(cell, 5))) << "cell " << cell;
        // Node 6 lost nothing, so the comparison also shows that the gap stays with the node it
        // belongs to.
        EXPECT_TRUE(SamePoints(Points(*Series(cell, 6)), Expected(cell, 6))) << "cell " << cell;
    }

    // The next wall-clock second reads the link statistics into the legend.
    clock->SetSeconds(36002);
    ASSERT_TRUE(PumpUntil([&] { return !LegendLoss(5).empty(); }));
    double loss = 0;
    // The percent sign is cut off before parsing, and ToCDouble() expects a decimal point whatever
    // the locale. Node 5 only has to show some loss, while node 6 must show exactly none.
    ASSERT_TRUE(LegendLoss(5).BeforeFirst('%').ToCDouble(&loss)) << LegendLoss(5);
    EXPECT_GT(loss, 0.0) << LegendLoss(5);
    EXPECT_EQ(LegendLoss(6), "0.00%");
}

}  // namespace
