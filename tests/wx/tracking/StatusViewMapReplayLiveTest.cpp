// Nodes 5 and 7 behind a simulated gateway stream GNSS fixes dated in 2024;
// the library's link logging writes them to its own binary log, the
// library replays that log and the main window's PlotSamples hands the
// replay to the map window's GNSS plots and fix markers and to the status
// view's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "data/TransformSampleNodes.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/TempDir.h"
#include "wx/controls/MathPlot.h"
#include "wx/support/NodeIdentity.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/tracking/MapDialogFixture.h"
#include "wx/tracking/StatusDialog.h"

namespace studio::test {
namespace {

constexpr unsigned kReplayOnSimGateway = 0x8001;
const std::vector<unsigned> kReplayOnSimNodes{5, 7};
// Four frames of two samples each give 4 x 2 = 8 samples per node. RecordAndReplay waits for that
// number twice, first on the live link and then in the replay.
constexpr unsigned kReplayOnSimFrames = 4;
constexpr unsigned kReplayOnSimFrameSize = 2;

// Radio, two samples per frame at 2 Hz (timed samples) and a GNSS receiver
// on channel 0.
tavorin::TavorinConfig ReplayOnSimNodeConfig()
{
    // Works on its own copy of the shared radio record, so the additions below do not leak into
    // the object radioConfig() hands out.
    tavorin::TavorinConfig config = *tavorin::test::radioConfig();
    config.AddConfig(tavorin::test::globalRecord(2, kReplayOnSimFrameSize));
    auto receiver = std::make_shared<tavorin::GPSConfiguration>();
    receiver->gpsVersion = 1;
    receiver->gpsType = 1;
    receiver->instanceMask = 1;
    receiver->samplingChannel = 0;
    // The receiver's settings travel inside this descriptor, and the descriptor inside the
    // CONFIG_OTHER_AXIS record. That record is also what RecordAndReplay polls for to learn that
    // the library has read the node's configuration.
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(2, 1, 0);
    descriptor->specificSensorSettings = receiver;
    auto otherAxis = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_OTHER_AXIS);
    otherAxis->descriptors = {descriptor};
    config.AddConfig(otherAxis);
    return config;
}

// Puts a simulated gateway and two nodes on a pseudo-terminal behind the map window. SetUp only
// attaches the device; the link is opened by RecordAndReplay, which a test calls after Make.
// TearDown undoes both, and copes with a test that was skipped or whose link never opened.
class MapStatusReplayOnSim : public MapWindow {
protected:
    void SetUp() override
    {
        MapWindow::SetUp();
        // A skip in the base SetUp does not end this one by itself. Returning here leaves device
        // null, which TearDown checks.
        if (IsSkipped()) {
            return;
        }
        tavorin::sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.record = false;
        device = std::make_unique<tavorin::sim::SimDevice>(options);
        device->AddNode(RadioGatewaySpec(kReplayOnSimGateway));
        for (const unsigned address : kReplayOnSimNodes) {
            tavorin::sim::SimNodeSpec node;
            node.address = address;
            node.identity = tavorin::sim::NodeIdentity::Node(11, address);
            node.config = ReplayOnSimNodeConfig();
            node.routed = true;
            node.slot = address;
            device->AddNode(node);
            tavorin::sim::SimDevice::GnssStream stream;
            // One fix every half second matches the nodes' 2 Hz sampling, so consecutive samples
            // carry different fix times.
            stream.period = 0.5;
            // Moves node 5 by 50000000 and node 7 by 70000000 from the same start, so latitudes
            // drawn on the wrong node's line would not match. Both sums are made in 32-bit
            // integers.
            stream.latitude += static_cast<std::int32_t>(address) * 10000000;
            // Counted from zero: 2 is node 5's third fix, 3 is node 7's fourth. The different
            // starts let the test tell the nodes' validity changes apart.
            stream.validFrom = address == 5 ? 2 : 3;
            device->SetGnssStream(address, stream);
        }
        device->Attach(terminal);
        port = terminal->SlavePath();
    }
    void TearDown() override
    {
        // The connection goes first, while the device is still attached to the terminal, and only
        // if it was opened. The replay is removed here too, before the folder holding its log is
        // destroyed with the fixture.
        if (device) {
            if (opened) {
                tavorin::ConnectionRemove(port.ToStdWstring());
            }
            tavorin::ReplayRemove(logfile.ToStdWstring());
            device->Detach();
        }
        MapWindow::TearDown();
    }

    // The replay of the link's own log of the nodes' first frames.
    std::map<unsigned, std::vector<tavorin::Sample>> RecordAndReplay()
    {
        std::map<unsigned, std::vector<tavorin::Sample>> replay;
        opened = OpenSimLink(port);
        if (!opened) {
            ADD_FAILURE() << "the link did not open";
            return replay;
        }
        // Logging and the frames wait until both nodes' receiver records have arrived. If they do
        // not, the check before LoggingUpdate ends the method with a failure and an empty replay.
        const bool configured = PumpUntil([&] {
            return std::all_of(kReplayOnSimNodes.begin(), kReplayOnSimNodes.end(), [&](unsigned node) {
                return tavorin::GetConfiguration(port.ToStdWstring(), node).HasConfig(tavorin::CONFIG_OTHER_AXIS);
            });
        });
        EXPECT_TRUE(configured) << "the library knows the receivers";
        tavorin::LogWriterSettings logging;
        logging.fileSettings.enableLogging = true;
        logging.fileSettings.logfile = (folder.Path() / "gnss.tvlog").wstring();
        // Keeps the name the library returns rather than the one asked for, because the replay is
        // started, read and removed under it.
        logfile = tavorin::LoggingCheckFileName(port.ToStdWstring(), logging);
        if (!configured || !tavorin::LoggingUpdate(port.ToStdWstring(), logging)) {
            ADD_FAILURE() << "logging did not start";
            return replay;
        }
        // The frames are sent only now, with logging already on, so that they end up in the log.
        device->Step(kReplayOnSimFrames);
        const std::uint64_t wanted = kReplayOnSimFrames * kReplayOnSimFrameSize;
        // Waits until the library counts at least 8 received samples for each node. Turning
        // logging off earlier could cut the last frames out of the log.
        EXPECT_TRUE(PumpUntil([&] {
            return std::all_of(kReplayOnSimNodes.begin(), kReplayOnSimNodes.end(), [&](unsigned node) {
                std::uint64_t lost = 0;
                std::uint64_t received = 0;
                tavorin::DataGetStats(port.ToStdWstring(), node, lost, received);
                return received >= wanted;
            });
        })) << "the link took every frame";
        logging.fileSettings.enableLogging = false;
        EXPECT_TRUE(tavorin::LoggingUpdate(port.ToStdWstring(), logging));

        EXPECT_TRUE(tavorin::ReplayUpdate(
            tavorin::LogReaderSettings(logfile.ToStdWstring(), 1000, false, tavorin::LOG_FILE_BY_EXTENSION)));
        // Samples may come in several portions, so each call's result is appended to what was
        // gathered before. Looking up a node that has sent nothing yet creates an empty entry,
        // which simply keeps the wait going.
        EXPECT_TRUE(PumpUntil([&] {
            for (auto& [node, samples] : tavorin::ReplayGetSamples(logfile.ToStdWstring(), 1000)) {
                replay[node].insert(replay[node].end(), samples.begin(), samples.end());
            }
            return std::all_of(kReplayOnSimNodes.begin(), kReplayOnSimNodes.end(),
                               [&](unsigned node) { return replay[node].size() >= wanted; });
        })) << "the replay gave every sample";
        return replay;
    }

    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    wxString port;
    wxString logfile;
    bool opened = false;
    const tavorin::test::TempDir folder;
};

// The plotted time of a fix: its UTC date and time, the fraction kept.
double ReplayOnSimFixTime(const tavorin::GPSsample& fix)
{
    // The tm fields count years from 1900 and months from zero, so March 2024 becomes 124 and 2.
    // timegm reads them as UTC, where mktime would apply the computer's time zone. Since tm_sec is
    // whole, 12.5 seconds goes in as 12 and the 0.5 is added to the result.
    std::tm utc{};
    utc.tm_year = fix.year - 1900;
    utc.tm_mon = fix.month - 1;
    utc.tm_mday = fix.day;
    utc.tm_hour = fix.hour;
    utc.tm_min = fix.minute;
    const double whole = std::floor(fix.second);
    utc.tm_sec = static_cast<int>(whole);
    return static_cast<double>(timegm(&utc)) + (fix.second - whole);
}

TEST_F(MapStatusReplayOnSim, TheLinksOwnLogReplayedReachesTheMapAndTheStatusView)
{
    settings.mapSelection = 0;
    settings.mapShowGPStracks = true;
    settings.mapShowGPSmarkers = true;
    Make(2);
    const std::map<unsigned, std::vector<tavorin::Sample>> replay = RecordAndReplay();
    // RecordAndReplay reports its problems as non-fatal failures, so HasFatalFailure would miss
    // them.
    if (HasFailure()) {
        return;
    }
    const wxString replayPort = "log:" + logfile;
    for (const unsigned node : kReplayOnSimNodes) {
        // The replay runs under its own port name, so both the window's cache and the fixture's
        // library get the nodes' identities for that name before anything is plotted.
        frame->CacheDeviceInfo(replayPort, Identity(node, 11, node));
        library->deviceInfos.insert_or_assign({replayPort.ToStdWstring(), node}, Identity(node, 11, node));
    }
    ShowLoaded();
    // Drops the scripts run while the map loaded, leaving those of PlotSamples for the check at
    // the end.
    record->scripts.clear();
    frame->PlotSamples(replayPort, replay);

    StatusDialog* status = frame->GetStatusDialog(false).get();
    ASSERT_NE(status, nullptr);
    for (const std::vector<mpFXYVector*>& lines : status->GetLayers()) {
        // Two lines on every channel: node 5 first, node 7 second and none for the gateway.
        ASSERT_EQ(lines.size(), kReplayOnSimNodes.size());
        EXPECT_EQ(lines[0]->name, "5");
        EXPECT_EQ(lines[1]->name, "7");
    }
    for (const unsigned node : kReplayOnSimNodes) {
        SCOPED_TRACE(testing::Message() << "node " << node);
        const mpFXYVector& latitude = *map->GetGnssLayers()[0][static_cast<std::size_t>(frame->GetLayerIndex(node))];
        std::vector<std::pair<double, double>> expected;
        for (const tavorin::Sample& sample : replay.at(node)) {
            ASSERT_TRUE(sample.gps);
            ASSERT_EQ(sample.gps->year, 2024);
            expected.emplace_back(ReplayOnSimFixTime(*sample.gps), sample.gps->latitude);
        }
        // Every fix has its own point here, even two within one second, unlike in the status view,
        // which keeps one point per second.
        ASSERT_EQ(latitude.GetDataSize(), expected.size());
        for (unsigned long point = 0; point < latitude.GetDataSize(); ++point) {
            EXPECT_DOUBLE_EQ(latitude.GetX(point), expected[point].first) << point;
            EXPECT_DOUBLE_EQ(latitude.GetY(point), expected[point].second) << point;
        }

        // Every point of the lost-samples line holds a replayed sample's
        // value at its truncated time stamp or, moved by the one-second
        // rule, one second before.
        const tavorin::ChannelSpec lostSpec(tavorin::VALUE_STATUS, 5, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
        const mpFXYVector& lost = *status->GetLayers()[5][static_cast<std::size_t>(frame->GetLayerIndex(node))];
        ASSERT_GT(lost.GetDataSize(), 0u);
        for (unsigned long point = 0; point < lost.GetDataSize(); ++point) {
            const bool matched =
                std::any_of(replay.at(node).begin(), replay.at(node).end(), [&](const tavorin::Sample& sample) {
                    // A sample stamped 100.5 belongs to second 100, so its point may stand at 100
                    // or, once moved, at 99.
                    const double second = std::trunc(sample.timestamp);
                    double value = 0;
                    return tavorin::DataGetValue(sample, lostSpec, value) &&
                           (lost.GetX(point) == second || lost.GetX(point) == second - 1) && lost.GetY(point) == value;
                });
            EXPECT_TRUE(matched) << "point " << point << " (" << lost.GetX(point) << ", " << lost.GetY(point) << ")";
        }
    }
    std::vector<wxString> fixes;
    // Each node streams at least eight fixes but only two setFix scripts are expected: one for the
    // first fix and one when its validity changes.
    std::copy_if(record->scripts.begin(), record->scripts.end(), std::back_inserter(fixes),
                 [](const wxString& script) { return script.StartsWith("setFix("); });
    // The stream's navigation turns valid at node 5's third and node 7's fourth fix.
    EXPECT_EQ(fixes, (std::vector<wxString>{"setFix(5, false, 5);", "setFix(5, true, 5);", "setFix(7, false, 7);",
                                            "setFix(7, true, 7);"}));
}

}  // namespace
}  // namespace studio::test
