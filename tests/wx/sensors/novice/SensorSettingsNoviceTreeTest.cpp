// The novice dialog's sensor tree: its items for each kind of record, what a
// rebuild keeps, how a received configuration shrinks the marks, and which
// record kinds the selected item edits.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/SensorSettingsNoviceTreeFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;
using SensorSettingsNoviceTreeLines = std::vector<std::pair<LogLevels, std::string>>;

// Feeds hand-built configurations to the dialog's sensor tree and compares the item texts,
// selection, expansion, bold marks and posted markers that result. The helpers here make the
// records, Config and Generic wrap them, and AddSensorsToTree turns the configuration into items.
// Where markers are compared, Forget comes before the step under test and Idle after it, so that
// only that step is counted. For received data the order is Mark, Receive, then
// UpdateBoldTreeItems, which drops the pending pages and record kinds that the received records
// settle.
std::shared_ptr<TripleAxisConfig> SensorSettingsNoviceTreeTriple(std::uint8_t sensor) { return std::make_shared<TripleAxisConfig>(sensor, 1, 0); }
// The mask holds one bit per instance and is set after construction. The default of 1 is bit 0,
// which stands for instance 1 in the DAQ helper below.
std::shared_ptr<SingleAxisConfig> Single(std::uint8_t sensor, std::uint8_t instanceMask = 1)
{
    auto descriptor = std::make_shared<SingleAxisConfig>(sensor, 1, 0);
    descriptor->instanceMask = instanceMask;
    return descriptor;
}
// Puts one board per position into a single record and keeps duplicates, so {2, 2} really yields
// two boards at position 2.
std::shared_ptr<RaskBoardConfig> Boards(const std::vector<std::uint8_t>& positions)
{
    auto record = std::make_shared<RaskBoardConfig>();
    for (const std::uint8_t position : positions) {
        IndustrialBoardNonDiff board;
        board.stackPosition = position;
        record->nonDiffBoard.push_back(board);
    }
    return record;
}
// DAQ channels of the given instances, with or without the power-management descriptor.
TavorinConfig DAQ(const std::vector<std::uint8_t>& instances, bool power)
{
    std::vector<std::shared_ptr<AxisConfig>> channels;
    for (const std::uint8_t instance : instances) {
        // Instances count from 1 and bits from 0: instance 3 gives 1 << 2 = 4. Only 1 to 8 fit,
        // since 0 would be a negative shift and 9 would be cut to 0 by the cast.
        channels.push_back(Single(2, static_cast<std::uint8_t>(1u << (instance - 1))));
    }
    std::vector<std::shared_ptr<AbstractConfig>> records{Generic(CONFIG_SINGLE_AXIS, channels)};
    if (power) {
        records.push_back(Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(0, 1, 0)}));
    }
    // Returned by value, so the result does not depend on the lifetime of the pointer that Config
    // returns.
    return *Config(records);
}
// Differs from the default IMAConfig, which by itself gives an IMA item but no "Sampling Channels"
// item.
std::shared_ptr<IMAConfig> SampledIMA()
{
    auto ima = std::make_shared<IMAConfig>();
    ima->enableSampling = true;
    ima->enableTransmit = true;
    ima->samplingChannel = 3;
    return ima;
}

TEST_F(NoviceTree, ItemsFollowTheRecordsInAFixedOrder)
{
    ASSERT_NE(MakeNoting(), nullptr);
    // Both ends are included: first 5 and last 8 give the four texts "Input 5" to "Input 8", each
    // with the group in front.
    const auto inputs = [](const char* group, unsigned first, unsigned last) {
        Texts items;
        for (unsigned input = first; input <= last; ++input) {
            items.push_back(std::string(group) + "/Input " + std::to_string(input));
        }
        return items;
    };
    // Takes the first list by value, so it can be extended and returned while the caller's second
    // list stays unchanged.
    const auto join = [](Texts first, const Texts& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    auto unsampledIMA = std::make_shared<IMAConfig>();
    struct Case {
        const char* what;
        TavorinConfig config;
        // Paths in tree order, with a child written as group/child.
        Texts items;
        // The item a fresh tree selects. Under "Sensors" that is the first child, not the group,
        // whereas "Analog Inputs (All)" and "vyraDAQ" are selected themselves.
        std::string selected;
    };
    // Item order does not follow record order: sensor 9 is given before 3, yet Barometer comes
    // first, and Status is given first but listed after IMA, RTC and GNSS. A board at position p
    // supplies inputs 4(p - 1) + 1 to 4p, so position 3 gives 9 to 12; two boards at 2 give 5 to 8
    // only once, and position 0 gives no single inputs. "Sensor Excitation" needs the
    // power-management descriptor and three channels, as the case with two channels shows.
    const Case cases[] = {
        {"global and radio",
         *Config({std::make_shared<GlobalSamplingConfig>(), std::make_shared<RadioConfig>()}),
         {"Global"},
         "Global"},
        {"accelerometer and barometer descriptors",
         *Config({Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsNoviceTreeTriple(0)}), Generic(CONFIG_SINGLE_AXIS, {Single(3)})}),
         {"Sensors", "Sensors/Accelerometer", "Sensors/Barometer", "Sampling Channels"},
         "Accelerometer"},
        {"single-axis sensors 9 and 3",
         *Config({Generic(CONFIG_SINGLE_AXIS, {Single(9), Single(3)})}),
         {"Sensors", "Sensors/Barometer", "Sensors/Unknown Single 9", "Sampling Channels"},
         "Barometer"},
        {"a capability gives no unknown item",
         *Config({Generic(CONFIG_SINGLE_AXIS, {std::make_shared<SingleAxisCapability>(9, 1, 0)})}),
         {},
         ""},
        {"sensors without a page",
         *Config({Generic(CONFIG_DUAL_AXIS, {std::make_shared<DualAxisConfig>(0, 1, 0)}),
                  Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsNoviceTreeTriple(15)}),
                  Generic(CONFIG_QUAD_AXIS, {std::make_shared<QuadAxisConfig>(2, 1, 0)}),
                  Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(11, 1, 0)})}),
         {"Sensors", "Sensors/Unknown Dual 0", "Sensors/Unknown Triple 15", "Sensors/Unknown Quad 2",
          "Sensors/Unknown Other 11", "Sampling Channels"},
         "Unknown Dual 0"},
        {"boards at 1 and 2",
         *Config({Boards({1, 2})}),
         join(join({"Analog Inputs (All)"}, inputs("Analog Inputs (All)", 1, 8)), {"IEPE Voltage"}),
         "Analog Inputs (All)"},
        {"two boards at 2",
         *Config({Boards({2, 2})}),
         join(join({"Analog Inputs (All)"}, inputs("Analog Inputs (All)", 5, 8)), {"IEPE Voltage"}),
         "Analog Inputs (All)"},
        {"a board at 3",
         *Config({Boards({3})}),
         join(join({"Analog Inputs (All)"}, inputs("Analog Inputs (All)", 9, 12)), {"IEPE Voltage"}),
         "Analog Inputs (All)"},
        {"a board at 0", *Config({Boards({0})}), {"Analog Inputs (All)", "IEPE Voltage"}, "Analog Inputs (All)"},
        {"three DAQ channels with power management",
         DAQ({1, 2, 3}, true),
         {"vyraDAQ", "vyraDAQ/Channel 1", "vyraDAQ/Channel 2", "vyraDAQ/Channel 3", "vyraDAQ/Sensor Excitation",
          "Sampling Channels"},
         "vyraDAQ"},
        {"two DAQ channels with power management",
         DAQ({1, 2}, true),
         {"vyraDAQ", "vyraDAQ/Channel 1", "vyraDAQ/Channel 2", "Sampling Channels"},
         "vyraDAQ"},
        {"IMA, RTC, GNSS and status, sampled",
         *Config({std::make_shared<StatusConfig>(), std::make_shared<RTCConfig>(), SampledIMA(),
                  Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(2, 1, 0)})}),
         {"IMA", "RTC", "GNSS", "Status", "Sampling Channels"},
         "IMA"},
        {"IMA not sampled", *Config({unsampledIMA}), {"IMA"}, "IMA"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        noting->AddSensorsToTree(test.config, 3);
        EXPECT_EQ(Items(), test.items);
        EXPECT_EQ(Selected(), test.selected);
        // The root is not part of Items(), which is empty for an empty tree, so its text is
        // checked separately.
        EXPECT_EQ(Tree()->GetItemText(Tree()->GetRootItem()), "Root");
        // Each shape starts from an empty tree.
        noting->ClearSensorTree();
        Idle();
    }
    // Compared once after all cases: no record shape, unknown sensors included, may write a log
    // line.
    EXPECT_EQ(LogLines(), SensorSettingsNoviceTreeLines{});
}

TEST_F(NoviceTree, ARebuildKeepsSelectionAndExpansion)
{
    ASSERT_NE(MakeNoting(), nullptr);
    const TavorinConfig sensors =
        *Config({Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsNoviceTreeTriple(0)}), Generic(CONFIG_SINGLE_AXIS, {Single(3)})});
    noting->AddSensorsToTree(sensors, 3);
    Idle();
    // A fresh tree of these sensors selects Accelerometer, so only a selection that was really
    // kept can still be Barometer after the rebuild.
    Choose("Barometer");
    Idle();
    // Drops the markers noted during the first build and the choice above, leaving only those of
    // the rebuild to be compared.
    noting->Forget();

    // The same text selected again: nothing is posted.
    noting->AddSensorsToTree(sensors, 3);
    Idle();
    EXPECT_EQ(Selected(), "Barometer");
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{});

    // A collapsed group stays so; a new group is expanded.
    TavorinConfig withGlobal = sensors.GetDeepCopy();
    // Added to a deep copy, so `sensors` keeps its original records.
    withGlobal.AddConfig(std::make_shared<GlobalSamplingConfig>());
    noting->AddSensorsToTree(withGlobal, 3);
    // Selected before the collapse so that the selection lies outside "Sensors"; a tree control
    // may move a selection that its collapsing group would hide.
    Choose("Global");
    Collapse("Sensors");
    TavorinConfig withDAQ = withGlobal.GetDeepCopy();
    // Masks 1 and 2 are bits 0 and 1 and give Channel 1 and Channel 2. Sensor 3 is in this record
    // again, and Barometer is still expected only once.
    withDAQ.AddConfig(Generic(CONFIG_SINGLE_AXIS, {Single(3), Single(2, 1), Single(2, 2)}));
    noting->AddSensorsToTree(withDAQ, 3);
    Idle();
    EXPECT_EQ(Selected(), "Global");
    EXPECT_FALSE(IsExpanded("Sensors"));
    EXPECT_TRUE(IsExpanded("vyraDAQ"));
    EXPECT_EQ(Items(), (Texts{"Global", "Sensors", "Sensors/Accelerometer", "Sensors/Barometer", "vyraDAQ",
                              "vyraDAQ/Channel 1", "vyraDAQ/Channel 2", "Sampling Channels"}));

    // A changed selection posts one layout event.
    noting->Forget();
    // Nothing of the previous tree survives in this configuration, so "Global" cannot be kept and
    // the selection has to move to "Status".
    noting->AddSensorsToTree(*Config({std::make_shared<StatusConfig>()}), 3);
    Idle();
    EXPECT_EQ(Selected(), "Status");
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{kMarkerPageLayout});

    // An emptied tree posts one too, and shows the empty page.
    noting->Forget();
    noting->AddSensorsToTree(TavorinConfig(), 3);
    Idle();
    EXPECT_EQ(Items(), Texts{});
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{kMarkerPageLayout});
    EXPECT_EQ(ShownPage(), "EmptyPanel");
}

TEST_F(NoviceTree, AChannelStaysSelectedOnlyUnderItsGroup)
{
    ASSERT_NE(MakeNoting(), nullptr);
    const TavorinConfig daq = DAQ({1, 2, 3}, false);
    noting->AddSensorsToTree(daq, 3);
    // A fresh tree selects the group "vyraDAQ", so a channel has to be chosen explicitly for the
    // rebuild to have something to keep.
    Choose("Channel 2");
    Idle();
    noting->AddSensorsToTree(daq, 3);
    Idle();
    EXPECT_EQ(Selected(), "Channel 2");
    // The text alone would not show where the selected item hangs, so its parent is checked as
    // well.
    EXPECT_EQ(Tree()->GetItemText(Tree()->GetItemParent(Tree()->GetSelection())), "vyraDAQ");

    // The rebuilt tree has the same text elsewhere only: the first page is taken.
    noting->AddSensorsToTree(*Config({std::make_shared<GlobalSamplingConfig>()}), 3);
    Idle();
    EXPECT_EQ(Selected(), "Global");
}

TEST_F(NoviceTree, MarkedPagesShowBoldAndReceivedRecordsClearThem)
{
    ASSERT_NE(MakeNoting(), nullptr);
    const TavorinConfig node = *Config({std::make_shared<GlobalSamplingConfig>(), std::make_shared<RadioConfig>(),
                                        std::make_shared<AccelConfig>(), Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsNoviceTreeTriple(0), SensorSettingsNoviceTreeTriple(1)}),
                                        Boards({1}), SampledIMA()});
    noting->Receive("COM1", 3, node);
    // "Input 2" can be marked because the board at position 1 supplies inputs 1 to 4.
    noting->Mark("COM1", 3, {"Global", "Accelerometer", "IMA", "Input 2", "Sampling Channels"},
                 {CONFIG_RADIO, CONFIG_ACCEL});
    ASSERT_FALSE(node.GetChannelMap().empty());
    noting->AddSensorsToTree(node, 3);
    // Listed in tree order, which puts "Input 2" before "IMA" although they were marked the other
    // way round. "Sampling Channels" was marked too but is not expected in bold.
    EXPECT_EQ(BoldItems(), (Texts{"Global", "Accelerometer", "Input 2", "IMA"}));

    struct Case {
        const char* what;
        std::vector<std::shared_ptr<AbstractConfig>> received;
        std::vector<wxString> marked;
        std::vector<ConfigType> types;
        // What must still be pending after the update; as sets, these compare without regard to
        // order.
        std::set<wxString> pagesAfter;
        std::set<ConfigType> typesAfter;
    };
    const auto global = std::make_shared<GlobalSamplingConfig>();
    const auto radio = std::make_shared<RadioConfig>();
    // A page loses its mark only when the record that settles it arrives. While the radio kind is
    // pending, the global record leaves the "Global" page marked, but the radio record alone
    // clears both. Of the triple-axis descriptors, sensor 0 settles "Accelerometer" and sensor 1
    // does not. The board record clears the analog pages and "IEPE Voltage", while the
    // analog-input record leaves "IEPE Voltage" marked.
    const Case cases[] = {
        {"global alone while the radio record is pending", {global}, {"Global"}, {CONFIG_RADIO}, {"Global"},
         {CONFIG_RADIO}},
        {"the radio record", {radio}, {"Global"}, {CONFIG_RADIO}, {}, {}},
        {"both", {global, radio}, {"Global"}, {CONFIG_RADIO}, {}, {}},
        {"the accelerometer record", {std::make_shared<AccelConfig>()}, {"Accelerometer"}, {CONFIG_ACCEL}, {}, {}},
        {"accelerometer sensor 0", {Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsNoviceTreeTriple(0)})}, {"Accelerometer"}, {}, {}, {}},
        {"gyroscope sensor 1 alone", {Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsNoviceTreeTriple(1)})}, {"Accelerometer"}, {},
         {"Accelerometer"}, {}},
        {"the board record", {Boards({1})}, {"Analog Inputs (All)", "Input 1", "Input 4", "IEPE Voltage"}, {}, {}, {}},
        {"the analog-input record", {std::make_shared<ADC2Config>()}, {"Analog Inputs (All)", "Input 3", "IEPE Voltage"},
         {CONFIG_ADC2}, {"IEPE Voltage"}, {}},
    };
    unsigned nodeID = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case gets a node of its own, 11 to 18 for the eight cases, so marks left by one
        // cannot reach the next.
        ++nodeID;
        noting->Mark("COM1", nodeID, test.marked, test.types);
        // As the library delivers it: decoded, so that it names the sensors it carries.
        const TavorinConfig received(Config(test.received)->GetBytes(), 5);
        // As the receive path leaves it: merged in first.
        TavorinConfig stored = node.GetDeepCopy();
        // Merged into a deep copy, so each case starts from the same `node`.
        stored.Merge(received);
        noting->Receive("COM1", nodeID, stored);
        // Gets `received` and not `stored`: the merged configuration also holds the node's older
        // records and could not tell which ones have just arrived.
        noting->UpdateBoldTreeItems(received, "COM1", nodeID);
        // at() throws for an unknown port or node, so where an empty set is expected the node's
        // entry must still exist with nothing left in it.
        EXPECT_EQ(noting->GetModifiedPages().at("COM1").at(nodeID), test.pagesAfter);
        EXPECT_EQ(noting->GetModifiedTypes().at("COM1").at(nodeID), test.typesAfter);
    }
}

TEST_F(NoviceTree, TheSelectedItemNamesTheKindsItEdits)
{
    ASSERT_NE(MakeNoting(), nullptr);
    // No triple-axis descriptor for sensor 0 is included. The "Accelerometer" item comes from the
    // AccelConfig record, and it must still count as editing the triple-axis kind.
    const TavorinConfig node = *Config(
        {std::make_shared<AccelConfig>(), Generic(CONFIG_TRIPLE_AXIS, {SensorSettingsNoviceTreeTriple(2), SensorSettingsNoviceTreeTriple(1), SensorSettingsNoviceTreeTriple(15)}),
         Generic(CONFIG_SINGLE_AXIS, {Single(3), Single(2, 1), Single(2, 2)}), SampledIMA(),
         std::make_shared<GlobalSamplingConfig>()});
    ASSERT_FALSE(node.GetChannelMap().empty());
    noting->AddSensorsToTree(node, 3);
    struct Case {
        const char* item;
        bool triple;
        bool single;
    };
    // "Channel 2" counts as single-axis because DAQ channels are single-axis descriptors.
    // "Sampling Channels" and "Global" edit neither kind. "Global" has to stay last, since the
    // checks after the loop rely on it being selected.
    const Case cases[] = {
        {"Accelerometer", true, false}, {"Compass", true, false},        {"Gyroscope", true, false},
        {"Unknown Triple 15", true, false}, {"Sampling Channels", false, false}, {"Barometer", false, true},
        {"Channel 2", false, true},     {"Global", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.item);
        Choose(test.item);
        EXPECT_EQ(noting->IsConfigSelected(CONFIG_TRIPLE_AXIS), test.triple);
        EXPECT_EQ(noting->IsConfigSelected(CONFIG_SINGLE_AXIS), test.single);
    }
    EXPECT_TRUE(noting->IsConfigSelected(CONFIG_GLOBAL_SAMPLING));
    // CONFIG_NONE matches no item, even while one is selected.
    EXPECT_FALSE(noting->IsConfigSelected(CONFIG_NONE));
}

TEST_F(NoviceTree, WithoutTheTreeEachOperationSaysSo)
{
    // Installed before the dialog is made, so that construction finds no control under the name it
    // looks for.
    UseLayoutVariant(Rename("sensor_settings_novice_tree", "renamed_tree"));
    ASSERT_NE(MakeNoting(), nullptr);
    noting->AddSensorsToTree(*Config({std::make_shared<StatusConfig>()}), 3);
    noting->ClearSensorTree();
    // With no tree to search or ask, both queries answer false.
    EXPECT_FALSE(noting->SelectInTree(wxString("Status")));
    EXPECT_FALSE(noting->IsConfigSelected(CONFIG_STATUS));
    // The whole log is compared, so each of the four calls must write exactly one debug line, in
    // call order, and construction must add none.
    EXPECT_EQ(LogLines(), (SensorSettingsNoviceTreeLines{{LOGLEVEL_DEBUG, "SensorConfig: AddSensorsToTree resource unavailable"},
                                 {LOGLEVEL_DEBUG, "SensorConfig: ClearSensorTree resource unavailable"},
                                 {LOGLEVEL_DEBUG, "SensorConfig: SelectInTree resource unavailable"},
                                 {LOGLEVEL_DEBUG, "SensorConfig: IsConfigSelected resource unavailable"}}));
}

}  // namespace
}  // namespace studio::test
