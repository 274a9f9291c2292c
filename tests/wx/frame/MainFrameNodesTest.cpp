// The main window's node registry on the scripted library: nodes announced
// to the dialogs, identities cached, namesakes told apart, sample intervals
// and plot buffer sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "wx/app/AboutDialog.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"
#include "wx/transfers/DownloadDialog.h"

namespace {

using studio::test::Identity;
using studio::test::JournalEntries;
using studio::test::ScriptedMainFrame;

// Checks the frame's record of nodes for each port, using a scripted library whose answers the
// tests set and whose calls they count. A node enters through UpdateNodeID or AddKnownNode, its
// identity through GetDeviceInfo or AddDeviceInfo, and the dialogs are told later, when Pump()
// runs the event loop. The journal holds these announcements together with calls the frame makes
// to itself, so its order is part of what is checked. Tests therefore pump what is pending and
// clear the journal before the step they examine. The later tests derive sample intervals and plot
// buffer sizes from node configurations, and clear the data.
const char* const kNodeRecipients[] = {"SensorConfigDialog", "IOConfigDialog", "DownloadDialog", "UploadDialog",
                                       "LoggingDialog",      "NodeConfirm",    "ServiceDialog",  "SchedulerDialog",
                                       "FirmwareDialog",     "TrackerDialog",  "TOFDialog"};

// The eleven node announcements in their order; `present` names the
// dialogs that get theirs, the others show as absent.
std::vector<std::string> Announced(const std::string& port, int node, bool removed,
                                   const std::vector<std::string>& present)
{
    // For Announced("P", 5, false, {"TOFDialog"}) the first entry is
    // "SensorConfigDialog::OnNodeUpdate(P, 5, false) absent" and the last
    // "TOFDialog::OnNodeUpdate(P, 5, false)". An absent dialog still takes its place in the list,
    // so the length stays the same.
    std::vector<std::string> entries;
    for (const std::string recipient : kNodeRecipients) {
        const bool there = std::find(present.begin(), present.end(), recipient) != present.end();
        entries.push_back(recipient + "::OnNodeUpdate(" + port + ", " + std::to_string(node) + ", " +
                          (removed ? "true" : "false") + ")" + (there ? "" : " absent"));
    }
    return entries;
}

const std::vector<std::string> kAllDialogs(std::begin(kNodeRecipients), std::end(kNodeRecipients));

// Keeps the calls the frame makes to itself and drops the dialogs' entries, so a test can check
// the frame's steps without listing every announcement. rfind with position 0 matches only at the
// start of an entry.
std::vector<std::string> FrameEntries()
{
    std::vector<std::string> entries;
    for (const std::string& entry : JournalEntries()) {
        if (entry.rfind("TavorinStudio::", 0) == 0) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// Counts how often an identity was fetched from the library; a lookup served from the frame's
// cache adds nothing. The count runs on from the start of the test unless library->calls is
// cleared.
std::size_t LibraryAsked(const std::vector<wxString>& calls)
{
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [](const wxString& call) {
        return call.StartsWith("GetDeviceInfo(");
    }));
}

class Nodes : public studio::test::ScriptedMainFrameMade {
protected:
    // Every node-aware dialog made beforehand, so that the journal shows
    // only the calls.
    void MakeAllDialogs()
    {
        // Must come before the getters: in user mode 0 some of these dialogs are not made, even
        // when asked for with true.
        frame->SetUserMode(2);
        frame->GetSensorConfigDialog(true);
        frame->GetIOConfigDialog(true);
        frame->GetDownloadDialog(true);
        frame->GetUploadDialog(true);
        frame->GetLoggingDialog(true);
        frame->GetNodeConfirmDialog(true);
        frame->GetServiceDialog(true);
        frame->GetSchedulerDialog(true);
        frame->GetFirmwareDialog(true);
        frame->GetTrackerDialog(true);
        frame->GetTOFDialog(true);
        // Comes last, because making the dialogs may leave entries of its own.
        CallJournal::Get().Clear();
    }
};

// The second, unforced call for a known node must stay silent, while the forced one announces it
// again. Neither may add a second 5 to the address list.
TEST_F(Nodes, ANewNodeIsAnnouncedOnceUnlessForced)
{
    MakeAllDialogs();
    frame->UpdateNodeID("P", 5, false, false);
    Pump();
    EXPECT_EQ(JournalEntries(), Announced("P", 5, false, kAllDialogs));
    CallJournal::Get().Clear();
    frame->UpdateNodeID("P", 5, false, false);
    Pump();
    EXPECT_TRUE(JournalEntries().empty());
    frame->UpdateNodeID("P", 5, false, true);
    Pump();
    EXPECT_EQ(JournalEntries(), Announced("P", 5, false, kAllDialogs));
    EXPECT_EQ(frame->GetAddrIDs("P"), std::vector<unsigned>{5});
}

// No dialog is made beforehand, so the announcement itself makes the six named here. The other
// five are not allowed in this mode and show as absent.
TEST_F(Nodes, InUserModeZeroOnlyTheDialogsItAllowsAreMade)
{
    frame->UpdateNodeID("P", 5, false, false);
    Pump();
    EXPECT_EQ(JournalEntries(), Announced("P", 5, false,
                                          {"SensorConfigDialog", "DownloadDialog", "LoggingDialog", "NodeConfirm",
                                           "FirmwareDialog", "TrackerDialog"}));
}

// Node 9 was never announced, yet its removal must still clear its state, its identity and its
// countdown, and reach every dialog. Node 10 gets the same state and must keep it, which shows
// that the maps are cleared by key and not as a whole.
TEST_F(Nodes, RemovingANodeNeverSeenStillClearsItsState)
{
    MakeAllDialogs();
    // A reference to the frame's own maps, so the checks after the removal see the frame's
    // changes.
    TavorinStudio::NodeDataMaps& maps = frame->GetNodeDataMaps();
    for (const unsigned node : {9u, 10u}) {
        maps.fftFrequencies[node][0] = 100.0;
        maps.fftAveragingCounts[node][0] = 1;
        maps.fftAverages[node][0] = {1.0, 2.0};
        maps.plotHoldLimits[node][3] = 2.0;
        maps.layerIndexes[node] = static_cast<int>(node);
    }
    frame->CacheDeviceInfo("P", Identity(9, 32, 9));
    frame->UpdateNodeID("P", 9, true, false);
    // Before Pump() only the countdown has been cleared: that happens within the call, while the
    // announcements wait for the event loop.
    EXPECT_EQ(JournalEntries(), std::vector<std::string>{"TavorinStudio::ClearStoreConfigCountdown(P, 9)"});
    Pump();
    std::vector<std::string> expected{"TavorinStudio::ClearStoreConfigCountdown(P, 9)"};
    const std::vector<std::string> announced = Announced("P", 9, true, kAllDialogs);
    expected.insert(expected.end(), announced.begin(), announced.end());
    EXPECT_EQ(JournalEntries(), expected);

    EXPECT_EQ(maps.fftFrequencies.count(9), 0u);
    EXPECT_EQ(maps.fftAveragingCounts.count(9), 0u);
    EXPECT_EQ(maps.fftAverages.count(9), 0u);
    EXPECT_EQ(maps.plotHoldLimits.count(9), 0u);
    // The layer index is the one entry of node 9 that outlasts its removal.
    EXPECT_EQ(maps.layerIndexes.count(9), 1u);
    EXPECT_EQ(maps.fftFrequencies.count(10), 1u);
    EXPECT_EQ(maps.plotHoldLimits.count(10), 1u);
    // Starts the count afresh. The identity was cached above, so a request reaching the library
    // now proves that the cache entry is gone.
    library->calls.clear();
    frame->GetDeviceInfo("P", 9);
    EXPECT_EQ(LibraryAsked(library->calls), 1u) << "its identity was forgotten";
}

// The link type given to both gateways, and the addresses still listed on the port after clearing.
struct GatewayCase {
    const char* name;
    tavorin::DeviceConnection gatewayLink;
    std::vector<unsigned> left;
};

class KeepGateway : public Nodes, public testing::WithParamInterface<GatewayCase> {};

// Over a serial link 0x8002 stays, while the lower gateway 0x8001 and the plain node 5 go. With a
// routed link no gateway qualifies and the list ends empty. Port Q must keep its node in both
// cases.
TEST_P(KeepGateway, ClearingNodesKeepsTheHighestGatewayNotReachedByRadio)
{
    const GatewayCase& given = GetParam();
    frame->CacheDeviceInfo("P", Identity(0x8001, 4, 1, given.gatewayLink));
    frame->CacheDeviceInfo("P", Identity(0x8002, 4, 2, given.gatewayLink));
    frame->CacheDeviceInfo("P", Identity(5, 32, 5));
    for (const unsigned node : {5u, 0x8001u, 0x8002u}) {
        frame->AddKnownNode("P", node);
    }
    frame->AddKnownNode("Q", 7);
    // The only dialog made here. Unlike the announcement of a new node, clearing makes no dialogs,
    // so the other ten show as absent. The address -1 stands for all nodes of the port.
    frame->GetDownloadDialog(true);
    CallJournal::Get().Clear();
    frame->ClearNodes("P", true);
    Pump();
    EXPECT_EQ(frame->GetAddrIDs("P"), given.left);
    EXPECT_EQ(frame->GetAddrIDs("Q"), std::vector<unsigned>{7});
    EXPECT_EQ(JournalEntries(), Announced("P", -1, true, {"DownloadDialog"})) << "only existing dialogs hear of it";
}

INSTANTIATE_TEST_SUITE_P(Links, KeepGateway,
                         testing::Values(GatewayCase{"usb", tavorin::DEVICE_CONNECTION_SERIAL, {0x8002}},
                                         GatewayCase{"radio", tavorin::DEVICE_CONNECTION_ROUTED, {}}),
                         [](const testing::TestParamInfo<GatewayCase>& info) { return info.param.name; });

// The library counts run on through the test: an empty port asks nothing, two lookups without a
// result ask twice, and the first successful one makes three. The lookup after it comes from the
// cache and leaves the count at three.
TEST_F(Nodes, IdentitiesAreCachedOnceTheHardwareTypeIsKnown)
{
    EXPECT_EQ(frame->GetDeviceInfo("", 5).serialNr, 0u);
    EXPECT_EQ(LibraryAsked(library->calls), 0u);

    // Not known yet: the serial-0 record, and asked again next time.
    EXPECT_EQ(frame->GetDeviceInfo("P", 5).serialNr, 0u);
    EXPECT_EQ(frame->GetDeviceInfo("P", 5).hardwareID, 0u);
    EXPECT_EQ(LibraryAsked(library->calls), 2u);

    const tavorin::DeviceInfo known = Identity(5, 32, 5);
    library->deviceInfos.insert_or_assign({L"P", 5}, known);
    EXPECT_EQ(frame->GetDeviceInfo("P", 5).serialNr, known.serialNr);
    EXPECT_EQ(frame->GetDeviceInfo("P", 5).hardwareID, 32u);
    EXPECT_EQ(LibraryAsked(library->calls), 3u);

    // A later report without a serial number keeps the cached one.
    library->deviceInfos.insert_or_assign({L"P", 5}, Identity(5, 32, 5, tavorin::DEVICE_CONNECTION_ROUTED, false));
    // True although the report has no serial number: the call succeeds, but the better identity
    // already cached is not overwritten.
    EXPECT_TRUE(frame->AddDeviceInfo("P", 5));
    EXPECT_EQ(frame->GetDeviceInfo("P", 5).serialNr, known.serialNr);
    EXPECT_FALSE(frame->AddDeviceInfo("", 5));
}

// The port of a replayed log is "log:" followed by its path. Only the path set in
// settings.replayLogfile leads to the replay dialog; another log's port must not reach it.
TEST_F(Nodes, AReplayedNodeIsAskedOfTheReplayDialog)
{
    settings.replayLogfile = "/tmp/run.tvlog";
    frame->GetReplayDialog(true);
    CallJournal::Get().Clear();
    frame->GetDeviceInfo("log:/tmp/run.tvlog", 5);
    EXPECT_EQ(JournalEntries(), std::vector<std::string>{"ReplayDialog::GetDeviceInfo(5)"});
    CallJournal::Get().Clear();
    frame->GetDeviceInfo("log:/tmp/other.tvlog", 5);
    EXPECT_TRUE(JournalEntries().empty());
}

// The node runs 1.2.3 and the update file offers 1.2.4. Three identifications follow: the first on
// the live port, a repeat on it, and one from the replayed log. Only the first may write a log
// line.
TEST_F(Nodes, NewerFirmwareIsAdvisedAtTheFirstIdentificationOnly)
{
    settings.replayLogfile = "/tmp/run.tvlog";
    frame->GetReplayDialog(true);
    const std::shared_ptr<AboutDialog>& about = frame->GetAboutDialog(true);
    about->ParseUpdateFile(R"({"firmware":[{"hwID":10,"hwRev":6,"fwID":1,"fwVersion":"1.2.4"}]})");
    tavorin::DeviceInfo node = Identity(0x105, 10, 7);
    node.firmwareID = 1;
    node.version.major = 1;
    node.version.minor = 2;
    node.version.patch = 3;
    // Taken from the dialog itself, so that the expected line follows its wording. It must not be
    // empty, or there would be no advice to look for.
    const wxString advice = about->CheckFirmwareUpdate(node);
    ASSERT_FALSE(advice.empty());
    library->deviceInfos.insert_or_assign({L"P", 0x105}, node);
    library->deviceInfos.insert_or_assign({L"log:/tmp/run.tvlog", 0x105}, node);

    frame->GetDeviceInfo("P", 0x105);
    frame->AddDeviceInfo("P", 0x105);
    frame->GetDeviceInfo("log:/tmp/run.tvlog", 0x105);
    const auto advised = [&] {
        std::vector<std::pair<LogLevels, wxString>> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.StartsWith("New firmware")) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    ASSERT_TRUE(studio::test::PumpUntil([&] { return !advised().empty(); }));
    // The wait above ends at the first line; pumping once more lets a wrongly repeated one arrive
    // before the comparison.
    Pump();
    const std::vector<std::pair<LogLevels, wxString>> expected{
        {LOGLEVEL_INFO, "New firmware available for " + advice}};
    EXPECT_EQ(advised(), expected);
}

// Addresses 5 and 6 share node ID 5, address 7 has node ID 8. When 5 changes its type, the label
// of 6 may change too, so 6 is announced again, while 7 is left alone. Only 5 gets a new colour,
// and that comes before the announcements.
TEST_F(Nodes, AChangedIdentityRecoloursAndReannouncesTheNodeAndItsNamesakes)
{
    library->deviceInfos.insert_or_assign({L"P", 5}, Identity(5, 0x0b, 5));
    library->deviceInfos.insert_or_assign({L"P", 6}, Identity(6, 0x0e, 5));
    library->deviceInfos.insert_or_assign({L"P", 7}, Identity(7, 0x0e, 8));
    for (const unsigned node : {5u, 6u, 7u}) {
        frame->GetDeviceInfo("P", node);
    }
    Pump();
    CallJournal::Get().Clear();

    library->deviceInfos.insert_or_assign({L"P", 5}, Identity(5, 0x0f, 5));
    EXPECT_TRUE(frame->AddDeviceInfo("P", 5));
    const std::vector<std::string> changed{"TavorinStudio::UpdateColours(5)",
                                           "TavorinStudio::UpdateNodeID(P, 5, false, true)",
                                           "TavorinStudio::UpdateNodeID(P, 6, false, true)"};
    EXPECT_EQ(FrameEntries(), changed);
    Pump();
    CallJournal::Get().Clear();

    // The same identity again: no recolouring and no announcement of 5 itself, but its namesake 6
    // is still announced.
    EXPECT_TRUE(frame->AddDeviceInfo("P", 5));
    EXPECT_EQ(FrameEntries(), std::vector<std::string>{"TavorinStudio::UpdateNodeID(P, 6, false, true)"});
}

// A gateway's sub-address is a part of its device: no colour of its own, but
// the dialogs that list it learn its name when its identity comes.
TEST_F(Nodes, AListedSubAddressIsReannouncedWithItsIdentity)
{
    // Listed without an identity, as when an address is heard before the library can describe it.
    // The entry expected below shows it in decimal: 0x8001 is 32769.
    frame->AddKnownNode("P", 0x8001);
    CallJournal::Get().Clear();
    library->deviceInfos.insert_or_assign({L"P", 0x8001}, Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    EXPECT_TRUE(frame->AddDeviceInfo("P", 0x8001));
    EXPECT_EQ(FrameEntries(), std::vector<std::string>{"TavorinStudio::UpdateNodeID(P, 32769, false, true)"});
    Pump();
    CallJournal::Get().Clear();

    library->deviceInfos.insert_or_assign({L"P", 0x8002}, Identity(0x8002, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    EXPECT_TRUE(frame->AddDeviceInfo("P", 0x8002));
    EXPECT_TRUE(FrameEntries().empty()) << "an unlisted part is not made a node";
    EXPECT_EQ(frame->GetAddrIDs("P"), std::vector<unsigned>{0x8001});
}

// The cached identities, the address asked for, the addresses expected as its namesakes, and the
// suffix that sets it apart. The suffix starts with a space, so it can follow a name directly.
struct SameCase {
    const char* name;
    std::vector<tavorin::DeviceInfo> cached;
    unsigned asked;
    std::vector<unsigned> same;
    wxString suffix;
};

class SameNodes : public Nodes, public testing::WithParamInterface<SameCase> {};

TEST_P(SameNodes, TellNodesSharingANodeIdApart)
{
    const SameCase& given = GetParam();
    for (const tavorin::DeviceInfo& info : given.cached) {
        frame->CacheDeviceInfo("P", info);
    }
    // A marker that no real suffix equals: if it survives the call, GetSameNodes left the argument
    // alone instead of emptying it.
    wxString suffix = "unchanged";
    const std::vector<unsigned> same = frame->GetSameNodes(frame->GetDeviceInfo("P", given.asked), given.asked, "P",
                                                           suffix);
    EXPECT_EQ(same, given.same);
    EXPECT_EQ(suffix, given.suffix);
}

// In the first case address 8 has the same type as 5 but node ID 9, so it is no namesake. The
// relation can be one-sided: 21 finds 20 and becomes " (sub 1)", while 20 finds nothing and keeps
// its plain name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameNodes,
    testing::Values(
        SameCase{"first_type", {Identity(5, 0x0b, 5), Identity(6, 0x0e, 5), Identity(8, 0x0b, 9)}, 5, {6}, " (0x0b)"},
        SameCase{"second_type", {Identity(5, 0x0b, 5), Identity(6, 0x0e, 5)}, 6, {5}, " (0x0e)"},
        // Type 0x0c is a gateway's: it has no namesakes, though others count it.
        SameCase{"gateway_type", {Identity(5, 0x0b, 5), Identity(6, 0x0c, 5)}, 6, {}, "unchanged"},
        SameCase{"sub_address", {Identity(20, 32, 7), Identity(21, 32, 7)}, 21, {20}, " (sub 1)"},
        SameCase{"main_address", {Identity(20, 32, 7), Identity(21, 32, 7)}, 20, {}, "unchanged"},
        SameCase{"gateway", {Identity(0x8001, 4, 1), Identity(0x8002, 12, 1)}, 0x8001, {}, "unchanged"},
        SameCase{"alone", {Identity(5, 0x0b, 5)}, 5, {}, "unchanged"}),
    [](const testing::TestParamInfo<SameCase>& info) { return info.param.name; });

// Addresses go in as 30, 2, 17 and come back sorted, also after one is removed. A port without
// nodes gives an empty list.
TEST_F(Nodes, AddressingIdsAreListedAscending)
{
    for (const unsigned node : {30u, 2u, 17u}) {
        frame->UpdateNodeID("P", node, false, false);
    }
    EXPECT_EQ(frame->GetAddrIDs("P"), (std::vector<unsigned>{2, 17, 30}));
    EXPECT_TRUE(frame->GetAddrIDs("Q").empty());
    frame->UpdateNodeID("P", 17, true, false);
    EXPECT_EQ(frame->GetAddrIDs("P"), (std::vector<unsigned>{2, 30}));
}

// What the node transmits over, the modulo of an extra custom channel, and the interval expected
// in seconds.
struct IntervalCase {
    const char* name;
    std::uint8_t transmitTypes;
    std::uint32_t customModulo;  // 0: no custom channel
    double seconds;
};

class SampleInterval : public Nodes, public testing::WithParamInterface<IntervalCase> {};

// The interval is the lowest modulo divided by the base rate of 200. The accelerometer's modulo 2
// gives 2 / 200 = 0.01 s, and a custom channel with modulo 1 lowers it to 1 / 200 = 0.005 s. A
// node that sends only by radio delivers nothing over this serial link, so its interval is 0.
TEST_P(SampleInterval, FollowsTheLowestModuloOfWhatTheNodeSendsOverItsLink)
{
    const IntervalCase& given = GetParam();
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = 200;
    global->transmitTypes = given.transmitTypes;
    auto accel = std::make_shared<tavorin::AccelConfig>();
    accel->mod = 2;
    accel->enableSampling = true;
    accel->enableTransmit = true;
    tavorin::TavorinConfig config;
    config.AddConfig(global);
    config.AddConfig(accel);
    // Makes sure that the configuration alone yields 2, so that a smaller interval can only come
    // from the custom channel.
    ASSERT_EQ(config.GetLowestModulo(), 2u);
    const tavorin::DeviceInfo node = Identity(5, 32, 5, tavorin::DEVICE_CONNECTION_SERIAL);
    library->configurations[{L"P", 5}] = config;
    library->deviceInfos.insert_or_assign({L"P", 5}, node);
    if (given.customModulo != 0) {
        tavorin::Channel custom;
        custom.modulo = given.customModulo;
        // Custom channels are stored by serial number, not by port and address like the
        // configurations.
        library->customChannels[node.serialNr][3] = custom;
    }
    frame->UpdateSecBetweenSamplesMap("P", 5);
    EXPECT_DOUBLE_EQ(frame->GetSecBetweenSamples("P", 5), given.seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleInterval,
                         testing::Values(IntervalCase{"usb", tavorin::TRANSMIT_SERIAL, 0, 0.01},
                                         IntervalCase{"custom_channel", tavorin::TRANSMIT_SERIAL, 1, 0.005},
                                         IntervalCase{"radio_only", tavorin::TRANSMIT_RADIO, 0, 0.0}),
                         [](const testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

// The rate and history length going in, and the two sizes expected in the settings.
struct BufferCase {
    unsigned rate;
    std::uint32_t historySeconds;
    std::uint32_t buffer;
    std::uint32_t fetch;
};

class BufferSizes : public Nodes, public testing::WithParamInterface<BufferCase> {};

// The buffer is rate times history: 10240 * 120 = 1228800. For 100 * 60 = 6000 the larger 10000 is
// used instead. The fetch size is twice the rate, as in 2 * 10240 = 20480, but 3200 where doubling
// gives only 200. In the last case 65535 * 70000 = 4587450000, which would wrap to 292482704 in 32
// bits.
TEST_P(BufferSizes, FollowTheHighestRateAndTheHistory)
{
    const BufferCase& given = GetParam();
    // The selected connection's one node samples at the given rate.
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    // The configuration holds the rate in 16 bits, so 65535 in the last case is the highest one
    // possible.
    global->freq = static_cast<std::uint16_t>(given.rate);
    auto config = std::make_shared<tavorin::TavorinConfig>();
    config->AddConfig(global);
    frame->GetSensorConfigDialog(true)->ConfigUpdate(frame->GetSerial(), 5, config);
    settings.plotHistorySeconds = given.historySeconds;
    frame->UpdateBufferSizes();
    EXPECT_EQ(settings.plotUpdateBuffer, given.buffer);
    EXPECT_EQ(settings.plotUpdateMaxFetch, given.fetch);
}

// The last: a product beyond 32 bits is held at the largest buffer instead
// of wrapping to a small one.
INSTANTIATE_TEST_SUITE_P(Cases, BufferSizes,
                         testing::Values(BufferCase{100, 60, 10000, 3200}, BufferCase{10240, 120, 1228800, 20480},
                                         BufferCase{65535, 70000, 4294967295U, 131070}));

// The rate of 100 reaches the frame through the sensor dialog's configuration, and 100 * 120 =
// 12000 replaces the oversized buffer. A node on another port must not trigger this, although the
// dialog already knows the rate by then.
TEST_F(Nodes, ANodesConfigurationSizesThePlotHistoryOfTheSelectedConnectionAgain)
{
    frame->SelectConnection(ConnectionInfo{"/dev/ttyUSB0", "", 0, 1}, true);
    ASSERT_EQ(frame->GetSerial(), "/dev/ttyUSB0");
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = 100;
    auto config = std::make_shared<tavorin::TavorinConfig>();
    config->AddConfig(global);
    frame->GetSensorConfigDialog(true)->ConfigUpdate("/dev/ttyUSB0", 5, config);
    settings.plotHistorySeconds = 120;
    // As sized when the link opened, before any node had told its rate.
    settings.plotUpdateBuffer = 1228800;

    frame->UpdateSecBetweenSamplesMap("/dev/ttyUSB1", 5);
    EXPECT_EQ(settings.plotUpdateBuffer, 1228800u) << "another connection's node";
    frame->UpdateSecBetweenSamplesMap("/dev/ttyUSB0", 5);
    EXPECT_EQ(settings.plotUpdateBuffer, 12000u);
}

// OnClearData runs ClearData(false), which empties the node list and the plots but keeps layer
// indexes, battery data and statistics. ClearData(true) empties those maps as well, clears the
// status dialog's layers and resets the library's statistics.
TEST_F(Nodes, ClearingDataKeepsThePlottedStateUnlessAllIsCleared)
{
    frame->SelectConnection(ConnectionInfo{"/dev/ttyUSB0", "", 0, 1}, true);
    ASSERT_EQ(frame->GetSerial(), "/dev/ttyUSB0");
    TavorinStudio::NodeDataMaps& maps = frame->GetNodeDataMaps();
    maps.layerIndexes[5] = 0;
    maps.batInfos[5].battery = 80.0;
    maps.nodeStats[5].total = 100;
    frame->AddKnownNode("/dev/ttyUSB0", 5);
    frame->GetStatusDialog(true);
    CallJournal::Get().Clear();

    wxCommandEvent clear(wxEVT_MENU);
    frame->OnClearData(clear);
    const std::vector<std::string> partly{"TavorinStudio::ClearData(false)",
                                          "TavorinStudio::ClearNodes(/dev/ttyUSB0, true)",
                                          "TavorinStudio::ClearPlots(true)", "TavorinStudio::UpdateToggleButtons()"};
    EXPECT_EQ(JournalEntries(), partly);
    EXPECT_TRUE(frame->GetAddrIDs("/dev/ttyUSB0").empty());
    EXPECT_EQ(maps.layerIndexes.size(), 1u);
    EXPECT_EQ(maps.batInfos.size(), 1u);
    EXPECT_EQ(maps.nodeStats.size(), 1u);
    // Clearing the nodes left announcements waiting in the event loop; they are delivered now, so
    // that they stay out of the second journal.
    Pump();
    CallJournal::Get().Clear();
    library->calls.clear();

    frame->ClearData(true);
    // Called directly by the test, ClearData leaves no entry of its own here, unlike above, where
    // the frame called it.
    const std::vector<std::string> all{"TavorinStudio::ClearNodes(/dev/ttyUSB0, true)", "StatusDialog::ClearLayers()",
                                       "TavorinStudio::ClearPlots(true)", "TavorinStudio::UpdateToggleButtons()"};
    EXPECT_EQ(JournalEntries(), all);
    // Clearing the plots also restarts the transforms.
    EXPECT_EQ(library->calls, (std::vector<wxString>{"DataClearStats(\"/dev/ttyUSB0\", 0)", "FFTStop()"}));
    EXPECT_TRUE(maps.layerIndexes.empty());
    EXPECT_TRUE(maps.batInfos.empty());
    EXPECT_TRUE(maps.nodeStats.empty());
}

}  // namespace
