// The time-of-flight viewer fed by the built library: a simulated gateway on
// a pseudo-terminal with node 5, whose four 8 x 8 sensors are read in
// interlaced turns, polled by the main window's own timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "wx/app/CommandLine.h"
#include "wx/support/MainToolbarKit.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TOFPanel.h"
#include "wx/tracking/TOFZones.h"

namespace studio::test {
namespace {

constexpr unsigned kTOFSimGateway = 0x8001;
constexpr unsigned kTOFSimNode = 5;
constexpr unsigned kTOFSimFrameSize = 4;
constexpr unsigned kTOFSimZones = 64;
constexpr unsigned kTOFSimWordSize = 16;

class TOFViewerOnSim : public SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.graphicsRenderer = 0;
        tavorin::sim::SimDevice::Options options;
        options.record = false;
        auto sim = std::make_unique<tavorin::sim::SimDevice>(options);
        sim->AddNode(RadioGatewaySpec(kTOFSimGateway));
        tavorin::sim::SimNodeSpec node;
        node.address = kTOFSimNode;
        node.identity = tavorin::sim::NodeIdentity::Node(32, kTOFSimNode);
        node.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
        sampling->frameSize = kTOFSimFrameSize;
        node.config.AddConfig(sampling);
        node.config.AddConfig(tavorin::sim::TOFRecord({}));
        node.routed = true;
        node.slot = kTOFSimNode;
        sim->AddNode(node);
        AttachAndMakeFrame(std::move(sim), true);
        frame->SetUserMode(2);
    }

    // Opens the link, waits until the library holds every record of node 5
    // and chooses the link in the connect drop-down. The library times a
    // frame by the node's radio and sampling records, which may come in
    // answers of their own after the other-axis one.
    void OpenAndSelect()
    {
        ASSERT_TRUE(OpenSimLink(port));
        ASSERT_TRUE(PumpUntil([&] {
            const tavorin::TavorinConfig held = tavorin::GetConfiguration(port.ToStdWstring(), kTOFSimNode);
            return frame->GetAddrIDs(port).size() == 2 && frame->GetDeviceInfo(port, kTOFSimGateway).hardwareID != 0 &&
                   held.HasConfig(tavorin::CONFIG_RADIO) && held.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING) &&
                   held.HasConfig(tavorin::CONFIG_OTHER_AXIS);
        })) << tavorin::GetConfiguration(port.ToStdWstring(), kTOFSimNode).ToString();
        ChooseSerialLink(*frame, port);
        ASSERT_FALSE(HasFatalFailure());
    }

    const std::vector<tavorin::Sample>& Delivered() { return recording->returnedSamples[kTOFSimNode]; }

    // The levels the picture of the `k`-th sample the node sent shows.
    std::vector<std::int32_t> Expected(std::uint32_t k) const
    {
        const TOFViewSettings& view = viewer->GetViewSettings();
        std::vector<std::int32_t> levels;
        for (unsigned zone = 0; zone < kTOFSimZones; ++zone) {
            const double reading = tavorin::sim::TOFZoneReading(kTOFSimNode, zone, k, kTOFSimWordSize);
            levels.push_back(tof::ZoneLevel(reading, kTOFSimWordSize, view.min, view.max));
        }
        return levels;
    }

    TOFDialog* viewer = nullptr;
};

TEST_F(TOFViewerOnSim, EachSampleOfTheInterlacedNodeFillsThePanelOfItsCounter)
{
    OpenAndSelect();
    if (HasFatalFailure()) {
        return;
    }
    viewer = frame->GetTOFDialog(true).get();
    ASSERT_NE(viewer, nullptr);
    viewer->Show();
    // The nodes came before the link was chosen: the main window's event
    // for the whole list rebuilds the viewer's choice. Node 5 is listed once
    // the window knows it is no gateway; its identity may still be on its way.
    ASSERT_TRUE(PumpUntil([this] {
        viewer->OnNodeUpdate(port, -1, false);
        return viewer->GetNodeIds() == std::vector<unsigned>{kTOFSimNode};
    })) << testing::PrintToString(viewer->GetNodeIds());
    ASSERT_EQ(viewer->GetDestID(), kTOFSimNode);
    ASSERT_EQ(viewer->GetPanels().size(), 10u);

    constexpr unsigned kFrames = 3;
    for (unsigned sent = 1; sent <= kFrames; ++sent) {
        SCOPED_TRACE("frame " + std::to_string(sent));
        device->Step(1);
        const std::size_t samples = sent * kTOFSimFrameSize;
        // Which sample each of the first four panels should show by now.
        const auto latest = [&] {
            std::vector<std::int64_t> shown(4, -1);
            for (std::uint32_t k = 0; k < samples && k < Delivered().size(); ++k) {
                shown[(Delivered()[k].sampleNr - 1u) % 4u] = k;
            }
            return shown;
        };
        const auto showing = [&] {
            const std::vector<std::int64_t> shown = latest();
            for (std::size_t panel = 0; panel < shown.size(); ++panel) {
                const std::vector<std::int32_t>& levels = viewer->GetPanels()[panel]->GetLevels();
                if (shown[panel] < 0 ? !levels.empty() : levels != Expected(static_cast<std::uint32_t>(shown[panel]))) {
                    return false;
                }
            }
            return true;
        };
        ASSERT_TRUE(PumpUntil([&] { return Delivered().size() >= samples && showing(); }))
            << Delivered().size() << " samples";
        ASSERT_EQ(Delivered().size(), samples);
        for (std::uint32_t k = 0; k < samples; ++k) {
            EXPECT_EQ(Delivered()[k].lostSamples, 0u) << k;
            EXPECT_EQ(Delivered()[k].sampleNr, Delivered()[0].sampleNr + k) << k;
        }
        for (std::size_t panel = 0; panel < 4; ++panel) {
            EXPECT_GE(latest()[panel], 0) << "panel " << panel;
        }
        for (std::size_t panel = 4; panel < viewer->GetPanels().size(); ++panel) {
            EXPECT_TRUE(viewer->GetPanels()[panel]->GetLevels().empty()) << "panel " << panel;
        }
    }
    // The pattern reaches every kind of level: no target, below Min, above Max and between.
    std::vector<std::int32_t> all;
    for (std::size_t panel = 0; panel < 4; ++panel) {
        const std::vector<std::int32_t>& levels = viewer->GetPanels()[panel]->GetLevels();
        all.insert(all.end(), levels.begin(), levels.end());
    }
    for (const std::int32_t level : {tof::kNoTarget, 0, 255}) {
        EXPECT_NE(std::find(all.begin(), all.end(), level), all.end()) << level;
    }
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](std::int32_t level) { return level > 0 && level < 255; }));
}

}  // namespace
}  // namespace studio::test
