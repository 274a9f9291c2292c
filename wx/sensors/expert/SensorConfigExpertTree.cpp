// The expert dialog's tree: one item per configuration item of the shown
// node, rebuilt whole from its configuration; selection and expansion
// survive a rebuild through the labels only.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ADC2Config.h"
#include "data/config/AxisConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertRules.h"

namespace {

using tavorin::ConfigType;

// These labels are shown and also compared: selection, expansion and the type lookup go by item
// text. Changing one changes a key as well as a caption.
const wxString kSensors = "Sensors";
const wxString kAnalogInputs = "Analog Inputs (All)";
const wxString kVyraDAQ = "vyraDAQ";
const wxString kPowerManagement = "Power Management";
const wxString kCustomChannels = "Custom Channels";

// Stack positions travel in 5 bits: 1 to 31 can hold a board.
constexpr unsigned kLastStackPosition = 31;
// Inclusive end of the index scan, so the scan covers 0 to 254.
constexpr unsigned kLastADCIndex = 254;

// Power-management supplies, other-axis sensor 0.
constexpr unsigned kPowerSensor = 0;
// A single-axis sensor number. It lies below 8, where the "Unknown Single" items begin, so this
// sensor is not listed a second time there.
constexpr unsigned kSensorConfigExpertTreeDAQSensor = 2;

// A kind of sensor that gets one item, or several numbered ones, under "Sensors".
struct SensorGroup {
    const char* name;
    tavorin::ValueType valueType;
    // Record types that earn the group an item even when no sensor id is found for its value type.
    std::vector<ConfigType> alsoFor;
};

struct UnknownKind {
    const char* name;
    ConfigType type;
    // Lower sensor ids get no "Unknown" item. For other-axis records the limit is 11, above the
    // ids 0, 2, 3 and 10 that have items of their own.
    unsigned lowestSensor;
};

// The hidden root always reports children: count them instead.
bool HasChildItems(const wxTreeCtrl& tree, const wxTreeItemId& item) { return tree.GetChildrenCount(item, false) > 0; }

// Direct children only, in tree order. The cookie holds the position of the walk between the two
// calls.
std::vector<wxTreeItemId> Children(const wxTreeCtrl& tree, const wxTreeItemId& parent)
{
    std::vector<wxTreeItemId> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
         child = tree.GetNextChild(parent, cookie)) {
        children.push_back(child);
    }
    return children;
}

// Merges what is configured with what the node says it can do. Map and set sort the result and
// drop duplicates: instance 1 configured and instances 1 and 2 as capabilities give 1 and 2.
std::map<tavorin::PowerManagementDescriptorID, std::set<unsigned char>> PowerEntries(
    const tavorin::TavorinConfig& config)
{
    std::map<tavorin::PowerManagementDescriptorID, std::set<unsigned char>> entries;
    if (config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kPowerSensor, tavorin::AXIS_CONFIGURATION)) {
        const auto settings = std::dynamic_pointer_cast<tavorin::PowerManagementSettings>(
            config.GetOtherAxisConfig(kPowerSensor).specificSensorSettings);
        if (settings) {
            for (const auto& entry : settings->configs) {
                if (entry) {
                    entries[entry->descrID].insert(entry->instance);
                }
            }
        }
    }
    if (config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kPowerSensor, tavorin::AXIS_CAPABILITY)) {
        const auto capabilities = std::dynamic_pointer_cast<tavorin::PowerManagementCapabilities>(
            config.GetOtherAxisCapability(kPowerSensor).specificSensorSettings);
        if (capabilities) {
            for (const auto& entry : capabilities->capabilities) {
                if (entry) {
                    entries[entry->descrID].insert(entry->instance);
                }
            }
        }
    }
    return entries;
}

}  // namespace

// Label of the ancestor directly below the root. It is empty for the root and for the root's own
// children, so a supply instance gives "Power Management", but the "Power Management" item itself
// gives an empty text.
wxString expert_rules::TopLabel(const wxTreeCtrl& tree, const wxTreeItemId& item)
{
    const wxTreeItemId root = tree.GetRootItem();
    if (item == root) {
        return {};
    }
    wxTreeItemId parent = tree.GetItemParent(item);
    if (!parent.IsOk() || parent == root) {
        return {};
    }
    // Climbs until the parent is a direct child of the root.
    while (tree.GetItemParent(parent).IsOk() && tree.GetItemParent(parent) != root) {
        parent = tree.GetItemParent(parent);
    }
    return tree.GetItemText(parent);
}

// Turns a selected hidden root into an invalid id, so callers need just one IsOk test.
wxTreeItemId expert_rules::SelectedItem(const wxTreeCtrl& tree)
{
    const wxTreeItemId selected = tree.GetSelection();
    return selected.IsOk() && selected != tree.GetRootItem() ? selected : wxTreeItemId();
}

// Remembers expansion and selection as texts, clears the tree, appends the items in a fixed order
// and selects the remembered one again. A page update is queued only if the selection ends up on
// another label or the tree is empty.
void SensorConfigExpertDialog::AddSensorsToTree(const tavorin::TavorinConfig& config, const unsigned& nodeID)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    if (tree == nullptr) {
        ReportUnavailable("AddSensorsToTree");
        return;
    }
    wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) {
        root = tree->AddRoot("Root");
    }

    // Covers the two upper levels, the only ones whose items can have children here. The key is
    // the label alone, so of two equal labels the later one counts.
    std::map<wxString, bool> expansion;
    for (const wxTreeItemId& child : Children(*tree, root)) {
        if (!HasChildItems(*tree, child)) {
            continue;
        }
        expansion[tree->GetItemText(child)] = tree->IsExpanded(child);
        for (const wxTreeItemId& grandchild : Children(*tree, child)) {
            if (HasChildItems(*tree, grandchild)) {
                expansion[tree->GetItemText(grandchild)] = tree->IsExpanded(grandchild);
            }
        }
    }

    // One label is not enough to find an item again: "Channel 1" can stand under both vyraDAQ and
    // Custom Channels.
    wxString selectedLabel;
    wxString selectedParent;
    wxString selectedTop;
    if (const wxTreeItemId selected = expert_rules::SelectedItem(*tree); selected.IsOk()) {
        selectedLabel = tree->GetItemText(selected);
        const wxTreeItemId parent = tree->GetItemParent(selected);
        if (parent.IsOk() && parent != root) {
            selectedParent = tree->GetItemText(parent);
        }
        selectedTop = expert_rules::TopLabel(*tree, selected);
    }
    // A channel waiting to be shown replaces the remembered label, if the selection was below
    // Custom Channels. Clearing it makes it count once.
    if (selectedTop == kCustomChannels && !m_pendingCustomChannel.empty()) {
        selectedLabel = m_pendingCustomChannel;
        m_pendingCustomChannel.clear();
    }

    {
        // Neither the page selection nor the filling may run on a half-built tree.
        wxEventBlocker blocker(this, wxEVT_TREE_SEL_CHANGED);
        // Item ids collected so far die here, except the root's, which is why the state above was
        // saved as text.
        ClearSensorTree();

        wxTreeItemId toSelect;
        // Adds an item and notes it if it matches the remembered selection. With several matches
        // the last one added is selected.
        const auto append = [&](const wxTreeItemId& parent, const wxString& label, bool matches) {
            const wxTreeItemId item = tree->AppendItem(parent, label);
            if (matches) {
                toSelect = item;
            }
            return item;
        };
        const auto same = [&](const wxString& label) { return label == selectedLabel; };
        // Call it after the children are added, since an item without children has nothing to
        // expand. A label not seen before the rebuild follows the given default.
        const auto expandIf = [&](const wxTreeItemId& item, bool unknownExpands) {
            const auto known = expansion.find(tree->GetItemText(item));
            if (known == expansion.end() ? unknownExpands : known->second) {
                tree->Expand(item);
            }
        };

        if (config.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)) {
            append(root, "Global", same("Global"));
        }
        if (config.HasConfig(tavorin::CONFIG_RADIO)) {
            append(root, "Radio", same("Radio"));
        }

        // "Sensors" is a candidate only while it has children.
        const wxTreeItemId sensors = tree->AppendItem(root, kSensors);
        static const SensorGroup kGroups[] = {
            {"Accelerometer", tavorin::VALUE_ACCELERATION, {tavorin::CONFIG_ACCEL, tavorin::CONFIG_ACCEL_EXT}},
            {"Compass", tavorin::VALUE_COMPASS, {tavorin::CONFIG_COMPASS}},
            {"Gyroscope", tavorin::VALUE_GYROSCOPE, {tavorin::CONFIG_GYRO}},
            {"Barometer", tavorin::VALUE_PRESSURE, {}},
            {"Accelerometer (High G)", tavorin::VALUE_ACCELERATION_HIGH_G, {}},
            {"Temperature", tavorin::VALUE_TEMPERATURE, {}},
        };
        for (const SensorGroup& group : kGroups) {
            // Two compasses give "Compass 1" and "Compass 2", one gives plain "Compass", and none
            // gives "Compass" only if a record in alsoFor exists. The numbers are positions, not
            // sensor ids.
            const std::size_t count = config.GetSensorIDs(group.valueType).size();
            const bool fixedRecord = std::any_of(group.alsoFor.begin(), group.alsoFor.end(),
                                                 [&](ConfigType type) { return config.HasConfig(type); });
            if (count == 0 && !fixedRecord) {
                continue;
            }
            if (count > 1) {
                for (std::size_t number = 1; number <= count; ++number) {
                    const wxString label = wxString::Format("%s%s", group.name, wxString::Format(" %u", unsigned(number)));
                    append(sensors, label, same(label));
                }
            } else {
                append(sensors, group.name, same(group.name));
            }
        }
        static const UnknownKind kUnknown[] = {
            {"Unknown Single", tavorin::CONFIG_SINGLE_AXIS, 8},
            {"Unknown Dual", tavorin::CONFIG_DUAL_AXIS, 0},
            {"Unknown Triple", tavorin::CONFIG_TRIPLE_AXIS, 15},
            {"Unknown Quad", tavorin::CONFIG_QUAD_AXIS, 2},
            {"Unknown Other", tavorin::CONFIG_OTHER_AXIS, 11},
        };
        for (const UnknownKind& kind : kUnknown) {
            // Null for an absent record or one of another class; both are skipped.
            const auto record = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(config.GetConfig(kind.type));
            if (!record) {
                continue;
            }
            for (const auto& descriptor : record->descriptors) {
                if (descriptor && descriptor->GetDescriptorType() == tavorin::AXIS_CONFIGURATION &&
                    descriptor->GetSensorID() >= kind.lowestSensor) {
                    // Here the number is the sensor id itself: single-axis sensor 8 becomes
                    // "Unknown Single 8", and sensor 7 gets no item.
                    const wxString label = wxString::Format("%s %u", kind.name, unsigned(descriptor->GetSensorID()));
                    append(sensors, label, same(label));
                }
            }
        }
        if (HasChildItems(*tree, sensors)) {
            if (same(kSensors)) {
                toSelect = sensors;
            }
            expandIf(sensors, true);
        } else {
            tree->Delete(sensors);
        }

        // This record goes first: a node that has both it and an ADC2 record shows the inputs of
        // this one only.
        if (config.HasConfig(tavorin::CONFIG_RASK_BOARD)) {
            const wxTreeItemId inputs = append(root, kAnalogInputs, same(kAnalogInputs));
            const auto& boards = config.GetRaskBoardConfig().nonDiffBoard;
            std::size_t found = 0;
            // Scanning by position lists the boards in ascending order however they are stored,
            // and stops early once as many positions as boards are found.
            for (unsigned position = 1; position <= kLastStackPosition && found < boards.size(); ++position) {
                const bool present = std::any_of(boards.begin(), boards.end(),
                                                 [position](const auto& board) { return board.stackPosition == position; });
                if (!present) {
                    continue;
                }
                ++found;
                // Each position owns four inputs. Position 2 gives 4 * 2 - 3 = 5 up to 8, and a
                // gap in the stack leaves its numbers unused.
                for (unsigned input = 4 * position - 3; input <= 4 * position; ++input) {
                    const wxString label = wxString::Format("Input %u", input);
                    append(inputs, label, same(label));
                }
            }
            expandIf(inputs, true);
            append(root, "IEPE Voltage", same("IEPE Voltage"));
        } else if (config.HasConfig(tavorin::CONFIG_ADC2)) {
            const wxTreeItemId inputs = append(root, kAnalogInputs, same(kAnalogInputs));
            // Maps the shown input number to its ADC index, per serial and node. It is emptied
            // first so that numbers from a longer earlier list do not linger.
            auto& numbers = m_analogInputIndex[m_mainFrame->GetSerial()][nodeID];
            numbers.clear();
            const auto& descriptors = config.GetADC2Config().inputs;
            unsigned number = 0;
            // Inputs are numbered without gaps in order of ADC index: indices 7 and 2 become
            // "Input 1" for index 2 and "Input 2" for index 7.
            for (unsigned index = 0; index <= kLastADCIndex && number < descriptors.size(); ++index) {
                const bool present = std::any_of(descriptors.begin(), descriptors.end(),
                                                 [index](const auto& input) { return input.inputADCIndex == index; });
                if (!present) {
                    continue;
                }
                ++number;
                numbers[number] = index;
                const wxString label = wxString::Format("Input %u", number);
                append(inputs, label, selectedParent == kAnalogInputs && same(label));
            }
            expandIf(inputs, false);
        }

        static const std::pair<ConfigType, const char*> kPlainRecords[] = {
            {tavorin::CONFIG_ADC, "ADC"},
            {tavorin::CONFIG_LOGGING, "Flash Logging"},
            {tavorin::CONFIG_IMA, "IMA"},
            {tavorin::CONFIG_RTC, "RTC"},
        };
        for (const auto& [type, label] : kPlainRecords) {
            if (config.HasConfig(type)) {
                append(root, label, same(label));
            }
        }
        if (config.HasConfig(tavorin::CONFIG_OTHER_AXIS, 2, tavorin::AXIS_CONFIGURATION)) {
            append(root, "GNSS", same("GNSS"));
        }
        if (config.HasConfig(tavorin::CONFIG_OTHER_AXIS, 10, tavorin::AXIS_CONFIGURATION)) {
            append(root, "Time of Flight", same("Time of Flight"));
        }
        if (config.HasConfig(tavorin::CONFIG_CORRELATION)) {
            append(root, "Correlation", same("Correlation"));
        }

        if (config.HasConfig(tavorin::CONFIG_SINGLE_AXIS, kSensorConfigExpertTreeDAQSensor, tavorin::AXIS_CONFIGURATION) ||
            config.HasConfig(tavorin::CONFIG_SINGLE_AXIS, kSensorConfigExpertTreeDAQSensor, tavorin::AXIS_CAPABILITY)) {
            const wxTreeItemId daq = append(root, kVyraDAQ, same(kVyraDAQ));
            // Channels known from the configuration, the capabilities or both, each listed once in
            // ascending order.
            std::set<unsigned> channels;
            for (const auto type : {tavorin::AXIS_CONFIGURATION, tavorin::AXIS_CAPABILITY}) {
                for (const unsigned instance : config.GetInstances(tavorin::CONFIG_SINGLE_AXIS, kSensorConfigExpertTreeDAQSensor, type)) {
                    channels.insert(instance);
                }
            }
            for (const unsigned channel : channels) {
                const wxString label = wxString::Format("Channel %u", channel);
                append(daq, label, selectedParent == kVyraDAQ && same(label));
            }
            expandIf(daq, true);
        }

        if (config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kPowerSensor, tavorin::AXIS_CONFIGURATION) ||
            config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kPowerSensor, tavorin::AXIS_CAPABILITY)) {
            const wxTreeItemId power = append(root, kPowerManagement, same(kPowerManagement));
            for (const auto& entry : PowerEntries(config)) {
                const auto [kindLabel, instanceLabels] = PowerManagementDescrToStr(entry);
                if (kindLabel.empty()) {
                    continue;
                }
                const wxTreeItemId kind = append(power, kindLabel, selectedParent == kPowerManagement && same(kindLabel));
                for (const wxString& instance : instanceLabels) {
                    // Instance labels can repeat under different kinds, so all three levels must
                    // match.
                    append(kind, instance,
                           selectedTop == kPowerManagement && selectedParent == kindLabel && same(instance));
                }
                expandIf(kind, false);
            }
            expandIf(power, true);
        }

        if (config.HasConfig(tavorin::CONFIG_STATUS)) {
            append(root, "Status", same("Status"));
        }
        if (config.HasConfig(tavorin::CONFIG_OTHER_AXIS, 3, tavorin::AXIS_CONFIGURATION)) {
            append(root, "Scheduler", same("Scheduler"));
        }

        // Custom channels do not count as content on their own: a node without any other item
        // leaves the tree empty.
        if (HasChildItems(*tree, root)) {
            const wxTreeItemId custom = append(root, kCustomChannels, same(kCustomChannels));
            for (const auto& entry : GetCustomChannel(nodeID)) {
                const wxString label = wxString::Format("Channel %u", entry.first);
                append(custom, label, selectedParent == kCustomChannels && same(label));
            }
            expandIf(custom, true);
        }

        // Without a match the first item is selected, or the first sensor when "Sensors" leads the
        // tree. This still happens under the blocker, so the dialog does not react to it.
        if (toSelect.IsOk() && toSelect != root && !tree->GetItemText(toSelect).empty()) {
            tree->SelectItem(toSelect);
        } else if (HasChildItems(*tree, root)) {
            wxTreeItemIdValue cookie;
            wxTreeItemId first = tree->GetFirstChild(root, cookie);
            if (tree->GetItemText(first) == kSensors && HasChildItems(*tree, first)) {
                first = tree->GetFirstChild(first, cookie);
            }
            tree->SelectItem(first);
        }
    }

    const wxTreeItemId selected = expert_rules::SelectedItem(*tree);
    // Compares labels, as the old ids are gone. The call is deferred until the current event has
    // been handled, when the tree is complete and the blocker released.
    if (!HasChildItems(*tree, root) || (selected.IsOk() && tree->GetItemText(selected) != selectedLabel)) {
        CallAfter([this] { OnTreeUpdate(kMarkerPageLayout); });
    }
}

// Empties the tree but keeps its root, so the root id held by the rebuild stays valid.
void SensorConfigExpertDialog::ClearSensorTree()
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    if (tree == nullptr) {
        ReportUnavailable("ClearSensorTree");
        return;
    }
    // A nested call returns at once instead of deleting items while a deletion is under way.
    if (m_clearingTree) {
        return;
    }
    m_clearingTree = true;
    {
        // Blocks all events handled at the tree itself, so handlers there do not see items vanish
        // one by one.
        wxEventBlocker blocker(tree);
        const wxTreeItemId root = tree->GetRootItem();
        if (root.IsOk() && HasChildItems(*tree, root)) {
            tree->DeleteChildren(root);
        }
    }
    m_clearingTree = false;
}

bool SensorConfigExpertDialog::SelectInTree(wxString text)
{
    // The qualified name reaches the base class's version, which takes the tree as well as the
    // text.
    return SensorConfigDialog::SelectInTree(dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree"))),
                                            text);
}

// False when nothing is selected. One item can stand for several record types, so the type is
// searched for in a list derived from the item's label and its top label.
bool SensorConfigExpertDialog::IsConfigSelected(const tavorin::ConfigType& type)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    if (tree == nullptr) {
        ReportUnavailable("IsConfigSelected");
        return false;
    }
    const wxTreeItemId selected = expert_rules::SelectedItem(*tree);
    if (!selected.IsOk()) {
        return false;
    }
    const std::vector<ConfigType> types =
        expert_rules::SelectedTypes(tree->GetItemText(selected), expert_rules::TopLabel(*tree, selected));
    return std::find(types.begin(), types.end(), type) != types.end();
}
