// The expert dialog's tree built from node configurations made of the record
// classes: which items a node's records give, in which order, what is
// selected and expanded after a rebuild, and which record kinds an item
// stands for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

using Records = std::vector<std::shared_ptr<tavorin::AbstractConfig>>;
using Items = std::vector<std::string>;

// One record with a board per listed position, in the given order. Repeats and 0 are passed on
// unchanged, because two cases below check how the tree treats them.
std::shared_ptr<tavorin::AbstractConfig> Boards(const std::vector<unsigned>& positions)
{
    auto record = std::make_shared<tavorin::RaskBoardConfig>();
    for (const unsigned position : positions) {
        tavorin::IndustrialBoardNonDiff board;
        board.stackPosition = static_cast<std::uint8_t>(position);
        record->nonDiffBoard.push_back(board);
    }
    return record;
}

// Order and repeats of the indices are kept here, so the sorting and merging that the expected
// items show must come from the dialog and not from this helper.
std::shared_ptr<tavorin::AbstractConfig> AnalogInputs(const std::vector<unsigned>& adcIndices)
{
    auto record = std::make_shared<tavorin::ADC2Config>();
    for (const unsigned index : adcIndices) {
        tavorin::ADCInputDescriptor input;
        input.inputADCIndex = static_cast<std::uint8_t>(index);
        record->inputs.push_back(input);
    }
    return record;
}

// The last two constructor arguments are the same for every descriptor, so the cases differ only
// in class, sensor number and mask. With OtherAxisConfig the mask argument is dropped without
// notice: `if constexpr` discards the assignment for that class when the template is instantiated.
template <typename Descriptor>
std::shared_ptr<tavorin::AxisConfig> Described(unsigned sensor, std::uint8_t instanceMask = 0)
{
    auto descriptor = std::make_shared<Descriptor>(static_cast<std::uint8_t>(sensor), 1, 0);
    if constexpr (!std::is_same_v<Descriptor, tavorin::OtherAxisConfig>) {
        descriptor->instanceMask = instanceMask;
    }
    return descriptor;
}

// The supplies are no records of their own: they hang as specific settings on the descriptor of
// sensor 0 in an other-axis record. Three bipolar entries come first and two unipolar ones after
// them, while the expected tree shows Unipolar before Bipolar, so the order of the groups cannot
// come from the record.
std::shared_ptr<tavorin::AbstractConfig> PowerSupplies()
{
    auto settings = std::make_shared<tavorin::PowerManagementSettings>();
    // The generic parameter lets both entry classes go through the same steps, since each has an
    // `instance` and fits into `configs`.
    const auto add = [&](auto entry, unsigned instance) {
        entry->instance = static_cast<std::uint8_t>(instance);
        settings->configs.push_back(entry);
    };
    for (const unsigned instance : {0u, 1u, 2u}) {
        add(std::make_shared<tavorin::PowerManagementConfigBiPolar>(), instance);
    }
    // Added as 1, then 0. The expected items list Instance 0 first, which fails if the tree merely
    // follows the order of the entries.
    for (const unsigned instance : {1u, 0u}) {
        add(std::make_shared<tavorin::PowerManagementConfigUniPolar>(), instance);
    }
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(0, 1, 0);
    descriptor->specificSensorSettings = settings;
    return Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor});
}

// One node configuration and the tree it must give. Items are paths joined by slashes, each parent
// listed before its children. An empty `selected` means that no item is selected.
struct TreeCase {
    const char* what;
    Records records;
    Items items;
    std::string selected;
};

// Runs a table of configurations through one dialog. The custom channels come from the library and
// not from the records, so they close the list of every case that has records; without records
// even they are absent.
TEST_F(SensorConfigExpert, NodeRecordsGiveTheirItemsInOrder)
{
    ASSERT_NE(MakeTreeOnlyDialog(), nullptr);
    Know(5);
    // Entered as 5, then 2, while the cases expect Channel 2 before Channel 5.
    library->customChannels[SerialOf(5)][5] = tavorin::Channel();
    library->customChannels[SerialOf(5)][2] = tavorin::Channel();
    // Some labels are computed. A board at position p gives the inputs 4p-3 to 4p, so position 1
    // gives 1 to 4 and position 3 gives 9 to 12. Bit n of a data-acquisition mask gives Channel
    // n+1: the masks 0x04, 0x02 and 0x01 of three descriptors merge into the channels 1 to 3. ADC
    // indices 3, 0, 3 and 7 hold three different values and so give Inputs 1 to 3. A lone
    // accelerometer has no number, two are numbered from 1.
    const std::vector<TreeCase> cases{
        {"two accelerometer sensors",
         {Generic(tavorin::CONFIG_TRIPLE_AXIS,
                  {Described<tavorin::TripleAxisConfig>(0), Described<tavorin::TripleAxisConfig>(13)})},
         {"Sensors", "Sensors/Accelerometer 1", "Sensors/Accelerometer 2", "Custom Channels",
          "Custom Channels/Channel 2", "Custom Channels/Channel 5"},
         "Sensors/Accelerometer 1"},
        {"the fixed-length accelerometer record",
         {std::make_shared<tavorin::AccelConfig>()},
         {"Sensors", "Sensors/Accelerometer", "Custom Channels", "Custom Channels/Channel 2",
          "Custom Channels/Channel 5"},
         "Sensors/Accelerometer"},
        {"a global record and no sensors",
         {Global(200)},
         {"Global", "Custom Channels", "Custom Channels/Channel 2", "Custom Channels/Channel 5"},
         "Global"},
        {"boards at stack positions 1 and 3",
         {Boards({3, 1})},
         {"Analog Inputs (All)", "Analog Inputs (All)/Input 1", "Analog Inputs (All)/Input 2",
          "Analog Inputs (All)/Input 3", "Analog Inputs (All)/Input 4", "Analog Inputs (All)/Input 9",
          "Analog Inputs (All)/Input 10", "Analog Inputs (All)/Input 11", "Analog Inputs (All)/Input 12",
          "IEPE Voltage", "Custom Channels", "Custom Channels/Channel 2", "Custom Channels/Channel 5"},
         "Analog Inputs (All)"},
        // A repeated position and position 0 name no further inputs.
        {"boards at stack positions 2, 2 and 0",
         {Boards({2, 2, 0})},
         {"Analog Inputs (All)", "Analog Inputs (All)/Input 5", "Analog Inputs (All)/Input 6",
          "Analog Inputs (All)/Input 7", "Analog Inputs (All)/Input 8", "IEPE Voltage", "Custom Channels",
          "Custom Channels/Channel 2", "Custom Channels/Channel 5"},
         "Analog Inputs (All)"},
        {"analog inputs numbered by their ADC index",
         {AnalogInputs({3, 0, 3, 7})},
         {"Analog Inputs (All)", "Analog Inputs (All)/Input 1", "Analog Inputs (All)/Input 2",
          "Analog Inputs (All)/Input 3", "Custom Channels", "Custom Channels/Channel 2", "Custom Channels/Channel 5"},
         "Analog Inputs (All)"},
        {"sensors without a page of their own",
         {Generic(tavorin::CONFIG_SINGLE_AXIS, {Described<tavorin::SingleAxisConfig>(9, 1)}),
          Generic(tavorin::CONFIG_DUAL_AXIS, {Described<tavorin::DualAxisConfig>(0, 1)}),
          Generic(tavorin::CONFIG_TRIPLE_AXIS, {Described<tavorin::TripleAxisConfig>(15, 1)}),
          Generic(tavorin::CONFIG_QUAD_AXIS, {Described<tavorin::QuadAxisConfig>(2, 1)}),
          Generic(tavorin::CONFIG_OTHER_AXIS, {Described<tavorin::OtherAxisConfig>(11)})},
         {"Sensors", "Sensors/Unknown Single 9", "Sensors/Unknown Dual 0", "Sensors/Unknown Triple 15",
          "Sensors/Unknown Quad 2", "Sensors/Unknown Other 11", "Custom Channels", "Custom Channels/Channel 2",
          "Custom Channels/Channel 5"},
         "Sensors/Unknown Single 9"},
        {"data-acquisition channels from configurations and capabilities",
         {Generic(tavorin::CONFIG_SINGLE_AXIS,
                  {Described<tavorin::SingleAxisConfig>(2, 0x04), Described<tavorin::SingleAxisCapability>(2, 0x02),
                   Described<tavorin::SingleAxisConfig>(2, 0x01)})},
         {"vyraDAQ", "vyraDAQ/Channel 1", "vyraDAQ/Channel 2", "vyraDAQ/Channel 3", "Custom Channels",
          "Custom Channels/Channel 2", "Custom Channels/Channel 5"},
         "vyraDAQ"},
        {"power supplies",
         {PowerSupplies()},
         {"Power Management", "Power Management/Unipolar", "Power Management/Unipolar/Instance 0",
          "Power Management/Unipolar/Instance 1", "Power Management/Bipolar", "Power Management/Bipolar/PH1",
          "Power Management/Bipolar/PH2", "Power Management/Bipolar/USR", "Custom Channels",
          "Custom Channels/Channel 2", "Custom Channels/Channel 5"},
         "Power Management"},
        {"no records", {}, {}, ""},
    };
    // The selected item is not simply the first one: with sensors it is the first child, as
    // "Sensors" is passed over, while "Analog Inputs (All)", "vyraDAQ" and "Power Management" are
    // selected themselves.
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty tree, so that nothing is remembered.
        dialog->ClearSensorTree();
        // All records of a case go into one configuration of node 5, the node whose serial number
        // holds the custom channels entered above.
        dialog->AddSensorsToTree(*Config(c.records), 5);
        Idle();
        EXPECT_EQ(TreeItems(), c.items);
        EXPECT_EQ(SelectedPath(), c.selected);
    }
    // Read after the loop, yet it belongs to the case with the indices 3, 0, 3 and 7, since no
    // later case has analog inputs. Sorted and without the repeat they are 0, 3 and 7, and the
    // inputs 1, 2 and 3 point to them in that order.
    const std::map<unsigned, unsigned> analogIndex{{1, 0}, {2, 3}, {3, 7}};
    EXPECT_EQ(dialog->GetAnalogInputIndex().at("COM1").at(5), analogIndex);
}

// Rebuilds the tree of one dialog again and again, each step starting from what the last one left.
// The steps therefore depend on their order, and `treeMarkers` is cleared before a rebuild whose
// refreshes are counted.
TEST_F(SensorConfigExpert, RebuildKeepsSelectionAndExpansionByLabel)
{
    MarkerNotingExpertDialog* noting = MakeNotingDialog();
    Know(5);
    library->customChannels[SerialOf(5)][2] = tavorin::Channel();
    // Gives the items Global, Sensors/Accelerometer, Analog Inputs (All) with Inputs 1 and 2, and
    // Custom Channels/Channel 2. The same node is used for all rebuilds but the last.
    const auto node = Config({Global(200), std::make_shared<tavorin::AccelConfig>(), AnalogInputs({0, 1})});

    // From an empty tree the selection changes: one layout refresh.
    noting->AddSensorsToTree(*node, 5);
    Idle();
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{kMarkerPageLayout});
    EXPECT_EQ(SelectedPath(), "Global");
    // These are the defaults of a fresh tree: Sensors open, analog inputs closed. The step with
    // the user's changes below turns both round, so it cannot pass on defaults alone.
    EXPECT_TRUE(Tree()->IsExpanded(Item("Sensors")));
    EXPECT_FALSE(Tree()->IsExpanded(Item("Analog Inputs (All)")));

    // The same label stays selected: nothing is queued.
    Select("Sensors/Accelerometer");
    // Cleared only after the selection above, so that a marker caused by selecting is not counted
    // for the rebuild.
    noting->treeMarkers.clear();
    noting->AddSensorsToTree(*node, 5);
    Idle();
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{});
    EXPECT_EQ(SelectedPath(), "Sensors/Accelerometer");

    // What the user collapsed or expanded stays so.
    Select("Custom Channels/Channel 2");
    // The selection was moved out of this branch first, because collapsing the parent of a
    // selected item can move the selection to that parent.
    Tree()->Collapse(Item("Sensors"));
    Tree()->Expand(Item("Analog Inputs (All)"));
    noting->AddSensorsToTree(*node, 5);
    Idle();
    EXPECT_FALSE(Tree()->IsExpanded(Item("Sensors")));
    EXPECT_TRUE(Tree()->IsExpanded(Item("Analog Inputs (All)")));

    // The custom channel the user just applied is selected, once.
    library->customChannels[SerialOf(5)][7] = tavorin::Channel();
    // Without the pending name the rebuild would keep this label, as in the steps before. Channel
    // 7 is already in the library here, since the rebuild can only select an item that it makes.
    Select("Custom Channels/Channel 2");
    noting->SetPendingCustomChannel("Channel 7");
    noting->treeMarkers.clear();
    noting->AddSensorsToTree(*node, 5);
    Idle();
    EXPECT_EQ(SelectedPath(), "Custom Channels/Channel 7");
    // The name is used up by the rebuild, so a later one goes back to keeping the selected label.
    EXPECT_TRUE(noting->GetPendingCustomChannel().empty());
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{});

    // A label the node no longer has: the first item, and one layout refresh.
    Select("Analog Inputs (All)/Input 2");
    noting->treeMarkers.clear();
    // A single ADC index gives Input 1 only, so the label "Input 2" is gone. The selection then
    // goes to the first item of the tree, not to the parent "Analog Inputs (All)", which still
    // exists.
    noting->AddSensorsToTree(*Config({Global(200), AnalogInputs({4})}), 5);
    Idle();
    EXPECT_EQ(SelectedPath(), "Global");
    EXPECT_EQ(noting->treeMarkers, std::vector<int>{kMarkerPageLayout});
}

// The items are appended by hand with no node configuration behind them, so the answers of
// `IsConfigSelected` must follow from the labels and their place in the tree.
TEST_F(SensorConfigExpert, SelectedItemStandsForItsRecordKinds)
{
    ASSERT_NE(MakeDialog(), nullptr);
    wxTreeCtrl* tree = Tree();
    dialog->ClearSensorTree();
    // A wxTreeCtrl takes only one root, so one is added only if clearing has left none.
    const wxTreeItemId root = tree->GetRootItem().IsOk() ? tree->GetRootItem() : tree->AddRoot("Root");
    const wxTreeItemId sensors = tree->AppendItem(root, "Sensors");
    tree->AppendItem(sensors, "Accelerometer (High G)");
    tree->AppendItem(sensors, "Unknown Triple 15");
    tree->AppendItem(sensors, "Barometer 2");
    const wxTreeItemId power = tree->AppendItem(root, "Power Management");
    tree->AppendItem(tree->AppendItem(power, "Bipolar"), "PH2");
    tree->AppendItem(tree->AppendItem(root, "Custom Channels"), "Channel 3");

    struct Case {
        std::string item;
        std::vector<unsigned> types;
    };
    // The expected numbers are ConfigType values in ascending order, the order in which the loop
    // below collects them. An accelerometer item stands for several kinds at once, among them 4,
    // the triple-axis record, while an unknown triple sensor stands for that one alone. Group
    // headings and custom channels stand for none.
    const Case cases[] = {
        {"Sensors/Accelerometer (High G)", {2, 4, 18}},
        {"Sensors/Unknown Triple 15", {4}},
        {"Sensors/Barometer 2", {12}},
        {"Power Management/Bipolar/PH2", {22}},
        {"Custom Channels", {}},
        {"Custom Channels/Channel 3", {}},
        {"Sensors", {}},
    };
    for (const Case& c : cases) {
        Select(c.item);
        std::vector<unsigned> selected;
        // Each kind up to and including CONFIG_OTHER_AXIS is asked, so a kind that an item claims
        // wrongly shows up as well as a missing one.
        for (unsigned type = 0; type <= tavorin::CONFIG_OTHER_AXIS; ++type) {
            if (dialog->IsConfigSelected(static_cast<tavorin::ConfigType>(type))) {
                selected.push_back(type);
            }
        }
        EXPECT_EQ(selected, c.types) << c.item;
    }
    // With no item selected the question must still be answered, and with no.
    tree->UnselectAll();
    EXPECT_FALSE(dialog->IsConfigSelected(tavorin::CONFIG_TRIPLE_AXIS));
}

}  // namespace
}  // namespace studio::test
