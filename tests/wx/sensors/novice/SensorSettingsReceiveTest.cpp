// The sensor dialogs' receive path: the two stores, the change detection
// and what it tells the main window, the library and the IO dialog.
#include <algorithm>
#include <stdexcept>

#include "data/config/AccelConfig.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/LogCapture.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;

// Counts exact matches only: the same call with another port or node is a different string and
// adds nothing to the result.
std::size_t CountCalls(const std::vector<wxString>& calls, const wxString& call)
{
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// Compares whole lines, not parts of them, so a caller must give the complete log text, including
// the error part at its end.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line == text; });
}

// The channel follows the sensor, 10 for sensor 0 and 11 for sensor 1, so two of these records
// differ in more than their sensor number.
std::shared_ptr<TripleAxisConfig> SensorSettingsReceiveTriple(std::uint8_t sensor)
{
    auto triple = std::make_shared<TripleAxisConfig>(sensor, 1, 0);
    triple->samplingChannel = static_cast<std::uint8_t>(10 + sensor);
    return triple;
}

// Sampling and transmission are switched together. Two results that differ in the streaming
// argument therefore differ in nothing else, which lets a test attribute a reaction to the stream
// having started.
std::shared_ptr<OtherAxisConfig> GNSS(bool streaming)
{
    auto descriptor = std::make_shared<OtherAxisConfig>(2, 1, 0);
    auto gnss = std::make_shared<GPSConfiguration>();
    gnss->enableSampling = streaming;
    gnss->enableTransmit = streaming;
    descriptor->specificSensorSettings = gnss;
    return descriptor;
}

// Channel 9 is the number under which the gyroscope test looks up the custom channel. With
// withSettings false the mode argument is ignored, because no settings object is attached to carry
// it.
std::shared_ptr<TripleAxisConfig> Gyro(int mode, bool withSettings = true)
{
    auto gyro = std::make_shared<TripleAxisConfig>(1, 1, 0);
    gyro->samplingChannel = 9;
    if (withSettings) {
        auto settings = std::make_shared<GyroSpecificSettings>();
        settings->gSensorMode = mode;
        gyro->specificSensorSettings = settings;
    }
    return gyro;
}

// A record of kind 7 whose text form fails.
class FailingRecord : public AbstractConfig {
public:
    void GetBytes(std::vector<unsigned char>&) const override {}
    // Reports the type of the TemperatureConfig delivered before it, so the comparison finds a
    // stored record of the same kind and gets as far as asking for the text.
    ConfigType GetConfigType() const override { return CONFIG_TEMPERATURE; }
    std::wstring ToString() const override { throw std::runtime_error("x"); }
};

class SensorReceive : public SensorSettings {
protected:
    // Looks at COM1 only. The node number is part of the compared text, so updates of other nodes
    // do not count.
    std::size_t OrientationUpdates(unsigned node = 5)
    {
        return CountCalls(library->calls, wxString::Format("OrientationUpdate(\"COM1\", %u)", node));
    }
};

// Covers a node's first configuration: which store shares the delivered records, which one copies
// them, and when the main window is told of disabled transmission.
TEST_F(SensorReceive, FirstConfigurationSharesTheLibrarysRecordsAndWarnsOfDisabledTransmission)
{
    struct Case {
        const char* what;
        wxString port;
        bool enables;
        std::uint8_t transmitTypes;
        bool warned;
    };
    // A warning needs a live port and either no transmit type or global sampling switched off. The
    // replay row has no transmit type just like the first row, yet expects no warning because its
    // port begins with "log:".
    const Case cases[] = {
        {"no transmit type", "COM1", true, 0, true},
        {"global sampling off", "COM1", false, 1, true},
        {"streaming", "COM1", true, 1, false},
        {"replay", "log:/tmp/x.tvlog", true, 0, false},
    };
    // Switched on beforehand, so that the zero orientation updates expected below cannot be put
    // down to a disabled filter.
    library->orientationEnabled = true;
    unsigned node = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own node, 5 to 8, and makes it known before delivering, so each first
        // delivery meets a node without a stored configuration.
        Know(c.port, node, Serial(node));
        frame->GetTransmitDisabledWarnings().clear();
        auto delivered = Config({Global(200, c.enables, c.transmitTypes), std::make_shared<AccelConfig>()});
        Deliver(node, delivered, c.port);

        EXPECT_EQ(frame->GetTransmitDisabledWarnings()[c.port].count(node), c.warned ? 1u : 0u);
        const TavorinConfig& received = dialog->GetReceivedConfigs().at(c.port).at(node);
        const TavorinConfig& working = dialog->GetWorkingConfigs().at(c.port).at(node);
        // The received store holds the very record objects that were delivered, while the working
        // store holds others. Editing a working record therefore cannot alter what was received.
        for (const ConfigType type : {CONFIG_GLOBAL_SAMPLING, CONFIG_ACCEL}) {
            EXPECT_EQ(received.GetConfig(type).get(), delivered->GetConfig(type).get());
            EXPECT_NE(working.GetConfig(type).get(), delivered->GetConfig(type).get());
        }
        // Different objects alone would not prove a copy; equal bytes show that the working
        // records carry the same content.
        EXPECT_EQ(working.GetBytes(), delivered->GetBytes());
        EXPECT_EQ(OrientationUpdates(node), 0u);

        // The same configuration again warns no more.
        frame->GetTransmitDisabledWarnings().clear();
        // Only the sampling record is repeated, with the same values. The warnings were emptied
        // just before, so an entry found now could come only from this second delivery.
        Deliver(node, Config({Global(200, c.enables, c.transmitTypes)}), c.port);
        EXPECT_TRUE(frame->GetTransmitDisabledWarnings()[c.port].empty());
        ++node;
    }
    // The selected port's nodes appear checked; the replay's does not.
    EXPECT_EQ(ListRows(), (std::vector<std::pair<unsigned, bool>>{{5, true}, {6, true}, {7, true}}));
}

// A change from 200 to 100 must reset the orientation filter only where a motion sensor is known,
// while the plot buffers are sized anew in both cases.
TEST_F(SensorReceive, AChangedRateResetsTheOrientationFilterOfAMotionSensorNode)
{
    library->orientationEnabled = true;
    settings.plotHistorySeconds = 1;
    for (const bool withAccelerometer : {true, false}) {
        SCOPED_TRACE(withAccelerometer ? "accelerometer" : "no motion sensor");
        // Separate nodes keep the accelerometer stored in the first pass from counting as a motion
        // sensor in the second.
        const unsigned node = withAccelerometer ? 5 : 6;
        Know(node);
        std::vector<std::shared_ptr<AbstractConfig>> first{Global(200)};
        if (withAccelerometer) {
            first.push_back(std::make_shared<AccelConfig>());
        }
        Deliver(node, Config(first));
        // Zeroed after the first delivery, so that the 10240 expected below must have been written
        // by the second.
        settings.plotUpdateBuffer = 0;
        // This delivery holds the rate alone. The accelerometer that decides about the reset has
        // to be found in what was stored from the first delivery.
        Deliver(node, Config({Global(100)}));
        EXPECT_EQ(OrientationUpdates(node), withAccelerometer ? 1u : 0u);
        EXPECT_EQ(settings.plotUpdateBuffer, 10240u) << "the plot buffers are sized anew";
    }
}

// A node may send one triple-axis sensor at a time. Such a record has to be compared with the
// stored entry of the same sensor, since against the whole stored list it would always look
// changed.
TEST_F(SensorReceive, ALoneTripleAxisSensorIsComparedWithThatSensorOnly)
{
    library->orientationEnabled = true;
    settings.plotHistorySeconds = 1;
    Know(5);
    Deliver(5, Config({Global(200), Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsReceiveTriple(0), SensorSettingsReceiveTriple(1)})}));
    // Zero serves as a marker: a delivery taken for a change would replace it, as the second half
    // of this test shows.
    settings.plotUpdateBuffer = 0;
    // Sensor 1 arrives alone but just as it was stored next to sensor 0, so nothing counts as
    // changed.
    Deliver(5, Config({Global(200), Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsReceiveTriple(1)})}));
    EXPECT_EQ(settings.plotUpdateBuffer, 0u) << "unchanged";
    EXPECT_EQ(OrientationUpdates(), 0u);
    EXPECT_TRUE(frame->GetTransmitDisabledWarnings().empty());

    // A fresh node, for which only sensor 0 gets stored. Sensor 1 then has no counterpart: the
    // failed lookup is logged and treated as a change, not as equality.
    Know(6);
    Deliver(6, Config({Global(200), Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsReceiveTriple(0)})}));
    // Capturing starts after the first delivery, so the lines seen belong to the second one.
    tavorin::test::LogCapture log(0);
    Deliver(6, Config({Global(200), Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsReceiveTriple(1)})}));
    EXPECT_TRUE(Contains(log.Texts(),
                         "TripleAxisConfig sensorID not available, error=TripleAxisConfig for sensorID not found"));
    EXPECT_EQ(settings.plotUpdateBuffer, 10240u) << "counted as changed";
}

// The announcement hangs on the change from not streaming to streaming: the first delivery gives
// no call, the second exactly one.
TEST_F(SensorReceive, AGNSSThatStartsStreamingIsAnnouncedOnce)
{
    // The node list's own announcements to the other dialogs are not
    // counted, nor the recolouring of the tracks once the node is identified.
    const auto mapCalls = [] {
        std::vector<std::string> calls;
        for (const std::string& entry : JournalEntries()) {
            // A result of 0 from rfind means that the entry begins with the text, so entries that
            // merely mention the map dialog further on are not taken.
            if (entry.rfind("MapDialog::", 0) == 0 && entry != "MapDialog::RedrawTracks()") {
                calls.push_back(entry);
            }
        }
        return calls;
    };
    Know(5);
    Deliver(5, Config({Global(200), Generic(CONFIG_OTHER_AXIS, {GNSS(false)})}));
    EXPECT_TRUE(mapCalls().empty());
    Deliver(5, Config({Global(200), Generic(CONFIG_OTHER_AXIS, {GNSS(true)})}));
    EXPECT_EQ(mapCalls(), std::vector<std::string>{"MapDialog::AddSample(COM1, 5, no gnss)"});
}

// The calls made into the IO dialog; the dialog's own calls into the main window are left out.
std::vector<std::string> IODialogCalls()
{
    std::vector<std::string> calls;
    for (const std::string& entry : JournalEntries()) {
        if (entry.rfind("IOConfigDialog::", 0) == 0) {
            calls.push_back(entry);
        }
    }
    return calls;
}

// Both kinds of descriptor reach the IO dialog, but only once the event loop is idle, and even for
// node 0, which is not stored.
TEST_F(SensorReceive, IOAndDataAcquisitionDescriptorsGoToTheIODialogLater)
{
    const std::shared_ptr<AbstractConfig> records[] = {
        Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(1, 1, 0)}),
        Generic(CONFIG_SINGLE_AXIS, {std::make_shared<SingleAxisConfig>(2, 1, 0)}),
    };
    for (const auto& record : records) {
        // Emptied for each record, otherwise the second pass would still see the call made in the
        // first.
        CallJournal::Get().Clear();
        auto config = Config({record});
        // The dialog is called directly so that the state before Idle can be checked; an immediate
        // call would already show up in the journal.
        dialog->ConfigUpdate("COM1", 0, config);
        EXPECT_TRUE(IODialogCalls().empty()) << "deferred";
        Idle();
        // The lookup with at() throws for an unknown port, so this also demands that the port has
        // an entry although no node is stored in it.
        EXPECT_TRUE(dialog->GetReceivedConfigs().at("COM1").empty()) << "node 0 stores nothing";
        EXPECT_TRUE(dialog->GetWorkingConfigs().at("COM1").empty());
        // The address shows that the delivered object itself is handed on. The local pointer keeps
        // that object alive across the deferred call.
        const std::string pointer = wxString::Format("%p", static_cast<const void*>(config.get())).ToStdString();
        EXPECT_EQ(IODialogCalls(), std::vector<std::string>{"IOConfigDialog::OnConfigUpdate(COM1, 0, " + pointer + ")"});
    }
    EXPECT_TRUE(ListRows().empty());
}

TEST_F(SensorReceive, AFailingComparisonIsLoggedAndTheLaterStepsStillRun)
{
    Know(5);
    // Stores a record of the type that FailingRecord reports, so that the next delivery has
    // something to be compared with.
    Deliver(5, Config({std::make_shared<TemperatureConfig>()}));
    CallJournal::Get().Clear();
    tavorin::test::LogCapture log(0);
    // The failing record comes first. The call into the IO dialog expected below shows that its
    // exception ends neither the delivery nor the handling of the second record.
    auto config = Config({std::make_shared<FailingRecord>(),
                          Generic(CONFIG_SINGLE_AXIS, {std::make_shared<SingleAxisConfig>(2, 1, 0)})});
    Deliver(5, config);
    EXPECT_TRUE(Contains(log.Texts(), "Invalid configuration received, error=x"));
    const std::string pointer = wxString::Format("%p", static_cast<const void*>(config.get())).ToStdString();
    EXPECT_EQ(IODialogCalls(), std::vector<std::string>{"IOConfigDialog::OnConfigUpdate(COM1, 5, " + pointer + ")"});
}

// Node numbers repeat across ports, so the channel has to be filed under the serial of the node on
// the delivering port, not under that of the selected one.
TEST_F(SensorReceive, TheGyroscopeDebugStreamGetsItsOwnChannelOnTheNodeItCameFrom)
{
    const std::uint64_t serialA = Serial(5);
    const std::uint64_t serialB = Serial(5, 14);
    Know("COM1", 5, serialA);
    Know("COM2", 5, serialB);

    const auto gyro = Gyro(4);
    Deliver(5, Config({Generic(CONFIG_TRIPLE_AXIS, {gyro})}), "COM2");
    const Channel expected = gyro->GetChannel().second;
    // Checked before the lookup below, since operator[] would quietly insert an empty channel for
    // 9.
    ASSERT_EQ(library->customChannels[serialB].count(9), 1u);
    EXPECT_TRUE(library->customChannels[serialB][9] == expected);
    EXPECT_TRUE(settings.GetNodeInfo(5, serialB).customChannels.at(9) == expected);
    EXPECT_TRUE(library->customChannels[serialA].empty()) << "the selected port's node 5 is another node";

    // With mode 0 the channel is taken back from both places, the library and the saved node
    // record.
    Deliver(5, Config({Generic(CONFIG_TRIPLE_AXIS, {Gyro(0)})}), "COM2");
    EXPECT_TRUE(library->customChannels[serialB].empty());
    EXPECT_TRUE(settings.GetNodeInfo(5, serialB).customChannels.empty());

    library->calls.clear();
    // Without gyroscope settings the mode is unknown, so the library must be asked neither to add
    // nor to remove a channel. The calls were cleared just before to make this visible.
    Deliver(5, Config({Generic(CONFIG_TRIPLE_AXIS, {Gyro(4, false)})}), "COM2");
    for (const wxString& call : library->calls) {
        EXPECT_FALSE(call.StartsWith("CustomChannel")) << call;
    }
}

// Groups are collected per port over its nodes and are dropped together with the port's other data
// when it closes.
TEST_F(SensorReceive, GroupsAccumulateUntilThePortCloses)
{
    using Flags = std::vector<unsigned>;
    // Turns the flags into the list of set positions, so that a failure names the groups.
    const auto set = [this](const wxString& port) {
        Flags flags;
        const std::vector<bool> groups = dialog->GetAvailableGroups(port);
        for (unsigned group = 0; group < groups.size(); ++group) {
            if (groups[group]) {
                flags.push_back(group);
            }
        }
        return flags;
    };
    Know(9, kGatewayHardware);
    Deliver(9, Config({std::make_shared<AccelConfig>(), std::make_shared<StatusConfig>()}));
    EXPECT_EQ(set("COM1"), Flags{}) << "a gateway adds nothing";
    Know(5);
    Deliver(5, Config({std::make_shared<AccelConfig>()}));
    EXPECT_EQ(set("COM1"), (Flags{0, 8, 11, 12, 13}));
    Know(6);
    // Node 6 adds group 9 while those that came from node 5 stay: the result is the union over the
    // port, not the state of the latest node.
    Deliver(6, Config({std::make_shared<StatusConfig>()}));
    EXPECT_EQ(set("COM1"), (Flags{0, 8, 9, 11, 12, 13}));
    // The same node number on a second port, which must keep its groups and its stored
    // configuration when COM1 closes.
    Know("COM2", 5, Serial(5));
    Deliver(5, Config({std::make_shared<AccelConfig>()}), "COM2");

    dialog->calls.clear();
    tavorin::test::LogCapture log(1);
    dialog->SerialUpdate("COM1", false, false);
    EXPECT_TRUE(Contains(log.Texts(), "removing configs for closed port=\"COM1\""));
    // The count of shown nodes remains as an entry holding 0, whereas the stores and the checked
    // nodes lose the port's key altogether.
    EXPECT_EQ(dialog->GetShownNodes().at("COM1"), 0u);
    EXPECT_EQ(dialog->GetReceivedConfigs().count("COM1"), 0u);
    EXPECT_EQ(dialog->GetWorkingConfigs().count("COM1"), 0u);
    EXPECT_EQ(dialog->GetCheckedNodes().count("COM1"), 0u);
    EXPECT_EQ(dialog->GetAvailableGroups("COM1"), std::vector<bool>(14, false));
    EXPECT_EQ(set("COM2"), (Flags{0, 8, 11, 12, 13}));
    EXPECT_EQ(dialog->GetReceivedConfigs().at("COM2").size(), 1u);
    EXPECT_TRUE(dialog->calls.empty()) << "deferred";
    Idle();
    // The list is clicked from the idle loop, after the port's data is gone, and just once.
    EXPECT_EQ(dialog->calls, std::vector<std::string>{"OnNodeListClicked(999, id 0)"});
}

// The received store shares record objects with the library's configuration, so merging a later
// delivery must add to the store's own list and not to the object that was handed over.
TEST_F(SensorReceive, LaterConfigurationsLeaveTheOneTheLibraryHandedOverAsItWas)
{
    Know(5);
    const auto first = Config({Global(200)});
    Deliver(5, first);
    // Taken after the first delivery, so it is the baseline for the second delivery alone.
    const std::wstring firstText = first->ToString();

    Deliver(5, Config({std::make_shared<AccelConfig>()}));

    EXPECT_EQ(first->ToString(), firstText);
    EXPECT_FALSE(first->HasConfig(CONFIG_ACCEL));
    // The stored configuration has gathered both records, while the first delivery still has only
    // its sampling record.
    const TavorinConfig& stored = dialog->GetReceivedConfigs().at("COM1").at(5);
    EXPECT_TRUE(stored.HasConfig(CONFIG_GLOBAL_SAMPLING));
    EXPECT_TRUE(stored.HasConfig(CONFIG_ACCEL));
}

}  // namespace
}  // namespace studio::test
