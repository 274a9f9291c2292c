// The novice dialog's sensor tree: one item per page of the shown node, in a
// fixed order, bold while the page holds edits the node has not confirmed.
#include <algorithm>
#include <iterator>
#include <set>

#include <wx/eventfilter.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsDialogPageNames.h"

namespace {

using tavorin::ConfigType;

// Ties a tree text to the two ways a node can show that it has the sensor: one of the listed
// records, or a sensor ID that reports the value type. Either is enough for AddSensorsToTree to
// add the item.
struct ValueItem {
    const char* text;
    tavorin::ValueType valueType;
    ConfigType records[2];  // CONFIG_NONE where there is none
};

// The row order is the order in the tree. The texts are also the keys of m_modifiedPages and are
// matched again in UpdateBoldTreeItems and IsConfigSelected, so a changed text has to change there
// too. Rows with CONFIG_NONE twice depend on sensor IDs alone.
const ValueItem kValueItems[] = {
    {"Accelerometer", tavorin::VALUE_ACCELERATION, {tavorin::CONFIG_ACCEL, tavorin::CONFIG_ACCEL_EXT}},
    {"Compass", tavorin::VALUE_COMPASS, {tavorin::CONFIG_COMPASS, tavorin::CONFIG_NONE}},
    {"Gyroscope", tavorin::VALUE_GYROSCOPE, {tavorin::CONFIG_GYRO, tavorin::CONFIG_NONE}},
    {"Barometer", tavorin::VALUE_PRESSURE, {tavorin::CONFIG_NONE, tavorin::CONFIG_NONE}},
    {"Accelerometer (High G)", tavorin::VALUE_ACCELERATION_HIGH_G, {tavorin::CONFIG_NONE, tavorin::CONFIG_NONE}},
    {"Temperature", tavorin::VALUE_TEMPERATURE, {tavorin::CONFIG_NONE, tavorin::CONFIG_NONE}},
};

// Descriptors of sensors without a page of their own: from `lowestID` on.
struct UnknownItem {
    const char* text;
    ConfigType type;
    unsigned lowestID;
};

// An ID below the limit is left out: a quad-axis descriptor with ID 1 gets no item, while ID 2 is
// listed as "Unknown Quad 2". A limit of 0 lets each dual-axis ID through.
const UnknownItem kUnknownItems[] = {
    {"Unknown Single", tavorin::CONFIG_SINGLE_AXIS, 8},  {"Unknown Dual", tavorin::CONFIG_DUAL_AXIS, 0},
    {"Unknown Triple", tavorin::CONFIG_TRIPLE_AXIS, 15}, {"Unknown Quad", tavorin::CONFIG_QUAD_AXIS, 2},
    {"Unknown Other", tavorin::CONFIG_OTHER_AXIS, 11},
};

// A sensor ID within the single-axis record. It lies below that kind's limit of 8, so this sensor
// is not listed as "Unknown Single 2" as well.
constexpr unsigned kSensorSettingsDialogTreeDAQSensor = 2;
using novice_pages::kPowerSensor;
// The same number as the DAQ sensor but within CONFIG_OTHER_AXIS; an ID means something only
// together with its record kind.
constexpr unsigned kGNSSSensor = 2;
// Multiplied by a stack position this gives the position's last input number: position 2 ends at
// input 8.
constexpr unsigned kBoardsPerInputs = 4;
// Stack positions fit in five bits.
constexpr unsigned kLastStackPosition = 31;

// The single space between name and number is relied on by the prefixes "Input ", "Channel " and
// "Unknown Single " used further down.
wxString Numbered(const char* name, unsigned number) { return wxString::Format("%s %u", name, number); }

// The configuration descriptors of a generic record kind, none when the
// record is not a descriptor chain.
std::vector<std::shared_ptr<tavorin::AxisConfig>> ConfigurationDescriptors(const tavorin::TavorinConfig& config,
                                                                           ConfigType type)
{
    std::vector<std::shared_ptr<tavorin::AxisConfig>> found;
    const auto record = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(config.GetConfig(type));
    if (record == nullptr) {
        return found;
    }
    for (const auto& descriptor : record->descriptors) {
        // Null entries and descriptors of other kinds, such as capabilities, are passed over.
        if (descriptor != nullptr && descriptor->GetDescriptorType() == tavorin::AXIS_CONFIGURATION) {
            found.push_back(descriptor);
        }
    }
    return found;
}

// Merges the instances found in configuration and capability descriptors. The set lists an
// instance known from both just once and in rising order, which fixes the order of the channel
// items and makes its size a true channel count.
std::set<unsigned> DAQInstances(const tavorin::TavorinConfig& config)
{
    std::set<unsigned> instances;
    for (const auto kind : {tavorin::AXIS_CONFIGURATION, tavorin::AXIS_CAPABILITY}) {
        const auto some = config.GetInstances(tavorin::CONFIG_SINGLE_AXIS, kSensorSettingsDialogTreeDAQSensor, kind);
        instances.insert(some.begin(), some.end());
    }
    return instances;
}

bool HasEither(const tavorin::TavorinConfig& config, ConfigType type, unsigned sensorID)
{
    return config.HasConfig(type, static_cast<int>(sensorID), tavorin::AXIS_CONFIGURATION) ||
           config.HasConfig(type, static_cast<int>(sensorID), tavorin::AXIS_CAPABILITY);
}

wxTreeCtrl* FindTree(wxWindow& dialog)
{
    return dynamic_cast<wxTreeCtrl*>(dialog.FindWindow(XRCID("sensor_settings_novice_tree")));
}

}  // namespace

// Rebuilds the whole tree: it notes the open groups and the selection by text, empties the tree,
// appends the items config calls for, then selects the old item again or a fallback. Texts are
// used because the item ids of deleted items are no longer valid.
void SensorConfigNoviceDialog::AddSensorsToTree(const tavorin::TavorinConfig& config, const unsigned& nodeID)
{
    wxTreeCtrl* tree = FindTree(*this);
    if (tree == nullptr) {
        ReportUnavailable("AddSensorsToTree");
        return;
    }
    const std::set<wxString>& pages = m_modifiedPages[CurrentPort()][nodeID];

    std::map<wxString, bool> expanded;
    wxTreeItemId root = tree->GetRootItem();
    if (root.IsOk()) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk();
             child = tree->GetNextChild(root, cookie)) {
            // Only groups with children are noted; an item without any has no open or closed state
            // worth keeping.
            if (tree->GetChildrenCount(child, false) != 0) {
                expanded[tree->GetItemText(child)] = tree->IsExpanded(child);
            }
        }
    } else {
        // The root is made once and then kept. ClearSensorTree deletes only its children, so this
        // id stays valid through the rebuild.
        root = tree->AddRoot("Root");
    }
    wxString selectedText;
    wxString selectedGroup;
    if (const wxTreeItemId selected = SelectedItem(*tree); selected.IsOk()) {
        selectedText = tree->GetItemText(selected);
        // Climbs until the parent is the root, so selectedGroup ends as the top-level ancestor:
        // "vyraDAQ" for a selected "Channel 1", and empty for an item directly below the root.
        for (wxTreeItemId above = tree->GetItemParent(selected); above.IsOk() && above != root;
             above = tree->GetItemParent(above)) {
            selectedGroup = tree->GetItemText(above);
        }
    }
    // True only for a group that was there before and closed. A group that appears for the first
    // time is unknown here and gets expanded.
    const auto keptCollapsed = [&expanded](const wxString& text) {
        const auto known = expanded.find(text);
        return known != expanded.end() && !known->second;
    };

    {
        // The half-built tree must not reach the page selection.
        wxEventBlocker blocker(this, wxEVT_TREE_SEL_CHANGED);
        ClearSensorTree();
        wxTreeItemId target = root;
        const auto add = [&](const wxTreeItemId& parent, const wxString& text, bool selectable = true) {
            const wxTreeItemId item = tree->AppendItem(parent, text);
            // target stays at the root until an item with the old text turns up. Callers pass
            // selectable as false where an equal text would stand for a different page.
            if (selectable && text == selectedText) {
                target = item;
            }
            tree->SetItemBold(item, pages.count(text) != 0);
            return item;
        };

        if (config.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING) || config.HasConfig(tavorin::CONFIG_RADIO)) {
            add(root, "Global");
        }
        // Appended without the helper, so this heading is never bold. It goes in before its
        // children are known and is deleted again below if none follow.
        const wxTreeItemId sensors = tree->AppendItem(root, "Sensors");
        for (const ValueItem& item : kValueItems) {
            const bool hasRecord = std::any_of(std::begin(item.records), std::end(item.records), [&](ConfigType type) {
                return type != tavorin::CONFIG_NONE && config.HasConfig(type);
            });
            if (hasRecord || !config.GetSensorIDs(item.valueType).empty()) {
                add(sensors, item.text);
            }
        }
        for (const UnknownItem& item : kUnknownItems) {
            for (const auto& descriptor : ConfigurationDescriptors(config, item.type)) {
                if (descriptor->GetSensorID() >= item.lowestID) {
                    add(sensors, Numbered(item.text, descriptor->GetSensorID()));
                }
            }
        }
        if (tree->GetChildrenCount(sensors, false) != 0) {
            if (!keptCollapsed("Sensors")) {
                tree->ExpandAllChildren(sensors);
            }
            // The heading bypassed the helper's text comparison, so an earlier selection of it is
            // restored by hand.
            if (selectedText == "Sensors") {
                target = sensors;
            }
        } else {
            tree->Delete(sensors);
        }

        if (config.HasConfig(tavorin::CONFIG_RASK_BOARD)) {
            const wxTreeItemId inputs = add(root, "Analog Inputs (All)");
            const auto& boards = config.GetRaskBoardConfig().nonDiffBoard;
            unsigned lastPosition = 0;
            for (const auto& board : boards) {
                lastPosition = std::max<unsigned>(lastPosition, board.stackPosition);
            }
            // Positions run from 1; a board at 0, or a second one at a
            // position already listed, gets no inputs.
            std::size_t found = 0;
            // found counts the positions that had a board and ends the loop early once it equals
            // the number of boards. With two boards at one position it never gets there, and the
            // highest position ends the loop instead.
            for (unsigned position = 1; position <= std::min(lastPosition, kLastStackPosition) && found < boards.size();
                 ++position) {
                const bool present = std::any_of(boards.begin(), boards.end(),
                                                 [position](const auto& board) { return board.stackPosition == position; });
                if (!present) {
                    continue;
                }
                // Boards at positions 1 and 3 give inputs 1 to 4 and 9 to 12, so numbers follow
                // the position and not the count of boards. The subtraction is unsigned and needs
                // a position of at least 1.
                for (unsigned input = kBoardsPerInputs * position - 3; input <= kBoardsPerInputs * position; ++input) {
                    add(inputs, Numbered("Input", input));
                }
                ++found;
            }
            add(root, "IEPE Voltage");
            if (!keptCollapsed("Analog Inputs (All)")) {
                tree->ExpandAllChildren(inputs);
            }
        }

        if (HasEither(config, tavorin::CONFIG_SINGLE_AXIS, kSensorSettingsDialogTreeDAQSensor)) {
            const std::set<unsigned> instances = DAQInstances(config);
            const wxTreeItemId daq = add(root, "vyraDAQ");
            // A channel item is the same page only under the same group.
            const bool sameGroup = selectedGroup == "vyraDAQ";
            for (const unsigned instance : instances) {
                add(daq, Numbered("Channel", instance), sameGroup);
            }
            // The excitation page needs exactly three channel instances besides the power sensor's
            // descriptor.
            if (HasEither(config, tavorin::CONFIG_OTHER_AXIS, kPowerSensor) && instances.size() == 3) {
                add(daq, "Sensor Excitation", sameGroup);
            }
            if (!keptCollapsed("vyraDAQ")) {
                tree->ExpandAllChildren(daq);
            }
        }

        if (config.HasConfig(tavorin::CONFIG_IMA)) {
            add(root, "IMA");
        }
        if (config.HasConfig(tavorin::CONFIG_RTC)) {
            add(root, "RTC");
        }
        // A capability descriptor alone does not bring up this page, unlike the DAQ group, which
        // accepts either kind.
        if (config.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kGNSSSensor), tavorin::AXIS_CONFIGURATION)) {
            add(root, "GNSS");
        }
        if (config.HasConfig(tavorin::CONFIG_STATUS)) {
            add(root, "Status");
        }
        if (!config.GetChannelMap().empty()) {
            const wxTreeItemId channels = add(root, "Sampling Channels");
            // Undoes the bold state the helper may have set, so this item is always shown plain.
            tree->SetItemBold(channels, false);
        }

        if (target.IsOk() && target != root && !tree->GetItemText(target).empty()) {
            tree->SelectItem(target);
        } else if (tree->GetChildrenCount(root, false) != 0) {
            wxTreeItemIdValue cookie;
            wxTreeItemId first = tree->GetFirstChild(root, cookie);
            // With nothing to restore, the first item is chosen, but the "Sensors" heading gives
            // way to its first child. A node without a "Global" item thus opens on a sensor page
            // such as "Accelerometer".
            if (tree->GetItemText(first) == "Sensors" && tree->GetChildrenCount(first, false) != 0) {
                first = tree->GetFirstChild(first, cookie);
            }
            tree->SelectItem(first);
        }
    }

    const wxTreeItemId selected = SelectedItem(*tree);
    // Selection events were blocked during the rebuild, so a changed selection has to be announced
    // by hand, and so does an empty tree. When the same text is selected again, the page stays as
    // it is. CallAfter runs the update from the event loop, once the current handler has returned.
    if (tree->GetChildrenCount(root, false) == 0 || (selected.IsOk() && tree->GetItemText(selected) != selectedText)) {
        CallAfter([this] { OnTreeUpdate(kMarkerPageLayout); });
    }
}

// Gives an invalid id when nothing is selected, so callers need only test IsOk and never take the
// hidden root for a page.
wxTreeItemId SensorConfigNoviceDialog::SelectedItem(const wxTreeCtrl& tree)
{
    // The toolkit's own tree selects the hidden root when nothing else is.
    const wxTreeItemId selected = tree.GetSelection();
    return selected.IsOk() && selected != tree.GetRootItem() ? selected : wxTreeItemId();
}

void SensorConfigNoviceDialog::ClearSensorTree()
{
    wxTreeCtrl* tree = FindTree(*this);
    if (tree == nullptr) {
        ReportUnavailable("ClearSensorTree");
        return;
    }
    // Stops a nested call made while items are being deleted; the blocker below also keeps the
    // tree's own events from reaching handlers during that time.
    if (m_clearingTree) {
        return;
    }
    m_clearingTree = true;
    {
        wxEventBlocker blocker(tree);
        const wxTreeItemId root = tree->GetRootItem();
        if (root.IsOk() && tree->GetChildrenCount(root, false) != 0) {
            tree->DeleteChildren(root);
        }
    }
    m_clearingTree = false;
}

// Takes pages and record types off the node's modified sets once received shows them confirmed.
// The tree is not touched here: AddSensorsToTree reads the page set and sets the bold state when
// it next runs.
void SensorConfigNoviceDialog::UpdateBoldTreeItems(const tavorin::TavorinConfig& received, const wxString& port,
                                                   const unsigned& nodeID)
{
    const tavorin::TavorinConfig& stored = m_receivedConfigs[port][nodeID];
    std::set<wxString>& pages = m_modifiedPages[port][nodeID];
    std::set<tavorin::ConfigType>& types = m_modifiedTypes[port][nodeID];
    const auto has = [&received](ConfigType type) { return received.HasConfig(type); };
    const auto eraseWhen = [&pages](const wxString& page, bool condition) {
        if (condition) {
            pages.erase(page);
        }
    };
    const auto erasePrefix = [&pages](const wxString& prefix) {
        for (auto page = pages.begin(); page != pages.end();) {
            // erase returns the following element, so the loop goes on without using the iterator
            // it has just made invalid.
            page = page->StartsWith(prefix) ? pages.erase(page) : std::next(page);
        }
    };

    // The page covers two records: it stays marked while the other one is pending.
    const bool global = has(tavorin::CONFIG_GLOBAL_SAMPLING);
    const bool radio = has(tavorin::CONFIG_RADIO);
    // If only the sampling record arrives while CONFIG_RADIO is still in types, the mark stays; it
    // goes when the radio record follows. This reads types before the loop at the end of the
    // method removes the received kinds, so that loop must remain last.
    eraseWhen("Global", (global && types.count(tavorin::CONFIG_RADIO) == 0) ||
                            (radio && types.count(tavorin::CONFIG_GLOBAL_SAMPLING) == 0) || (global && radio));
    eraseWhen("Accelerometer", has(tavorin::CONFIG_ACCEL) || has(tavorin::CONFIG_ACCEL_EXT));
    eraseWhen("Compass", has(tavorin::CONFIG_COMPASS));
    eraseWhen("Gyroscope", has(tavorin::CONFIG_GYRO));

    for (const ValueItem& item : kValueItems) {
        const std::vector<unsigned> newIDs = received.GetSensorIDs(item.valueType);
        const ConfigType recordType = tavorin::SpecificSensorSettings::GetConfigType(item.valueType);
        for (const unsigned id : stored.GetSensorIDs(item.valueType)) {
            // Only sensors whose settings came in last are confirmed; the other IDs of the same
            // value type keep their mark.
            if (!stored.IsLastReceived(recordType, id)) {
                continue;
            }
            wxString page = item.text;
            const auto at = std::find(newIDs.begin(), newIDs.end(), id);
            if (newIDs.size() >= 2 && at != newIDs.end()) {
                // The number is the place in newIDs counted from 1, not the ID: with IDs 3 and 7,
                // sensor 7 gives "Accelerometer 2". With fewer than two IDs, or an ID not in the
                // list, the plain text is used.
                page += wxString::Format(" %u", static_cast<unsigned>(at - newIDs.begin()) + 1);
            }
            pages.erase(page);
        }
    }
    for (const UnknownItem& item : kUnknownItems) {
        for (const auto& descriptor : ConfigurationDescriptors(received, item.type)) {
            const unsigned id = descriptor->GetSensorID();
            if (id >= item.lowestID && received.IsLastReceived(item.type, id)) {
                pages.erase(Numbered(item.text, id));
            }
        }
    }

    eraseWhen("IMA", has(tavorin::CONFIG_IMA));
    eraseWhen("RTC", has(tavorin::CONFIG_RTC));
    // The GNSS and power sensors share one record kind, so its presence alone cannot tell which
    // page was confirmed. The last-received test on the sensor ID does.
    eraseWhen("GNSS",
              received.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kGNSSSensor), tavorin::AXIS_CONFIGURATION) &&
                  received.IsLastReceived(tavorin::CONFIG_OTHER_AXIS, kGNSSSensor));
    eraseWhen("Status", has(tavorin::CONFIG_STATUS));
    eraseWhen("IEPE Voltage", has(tavorin::CONFIG_RASK_BOARD));
    // Either record confirms the input pages, whereas the IEPE page above waits for
    // CONFIG_RASK_BOARD itself.
    if (has(tavorin::CONFIG_RASK_BOARD) || has(tavorin::CONFIG_ADC2)) {
        pages.erase("Analog Inputs (All)");
        erasePrefix("Input ");
    }
    if (received.HasConfig(tavorin::CONFIG_SINGLE_AXIS, static_cast<int>(kSensorSettingsDialogTreeDAQSensor), tavorin::AXIS_CONFIGURATION) &&
        received.IsLastReceived(tavorin::CONFIG_SINGLE_AXIS, kSensorSettingsDialogTreeDAQSensor)) {
        pages.erase("vyraDAQ");
        // One confirmation covers the group and all its channels, whatever their instance numbers.
        erasePrefix("Channel ");
    }
    eraseWhen("Sensor Excitation",
              received.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kPowerSensor), tavorin::AXIS_CONFIGURATION) &&
                  received.IsLastReceived(tavorin::CONFIG_OTHER_AXIS, kPowerSensor));
    // Walks the record kinds by number, both ends included. Kinds absent from received stay
    // pending.
    for (unsigned type = tavorin::CONFIG_RADIO; type <= tavorin::CONFIG_OTHER_AXIS; ++type) {
        if (received.HasConfig(static_cast<ConfigType>(type))) {
            types.erase(static_cast<ConfigType>(type));
        }
    }
}

bool SensorConfigNoviceDialog::SelectInTree(wxString text)
{
    wxTreeCtrl* tree = FindTree(*this);
    if (tree == nullptr) {
        ReportUnavailable("SelectInTree");
        return false;
    }
    // The qualified name is needed: the base version, which also takes the tree, is hidden by this
    // method of the same name.
    return SensorConfigDialog::SelectInTree(tree, text);
}

// Tells whether the selected page shows records of the given kind. The item's text is looked up in
// a rule table, and the first rule that fits decides; without a selection the answer is false.
bool SensorConfigNoviceDialog::IsConfigSelected(const tavorin::ConfigType& type)
{
    wxTreeCtrl* tree = FindTree(*this);
    if (tree == nullptr) {
        ReportUnavailable("IsConfigSelected");
        return false;
    }
    const wxTreeItemId selected = SelectedItem(*tree);
    if (!selected.IsOk()) {
        return false;
    }
    struct Rule {
        const char* text;
        bool prefix;
        unsigned long types;  // one bit per record kind
    };
    using namespace tavorin;
    constexpr auto bit = [](ConfigType kind) { return 1ul << kind; };
    // Prefix rules cover numbered and extended texts: "Accelerometer" also fits "Accelerometer
    // (High G)", and "Input " fits "Input 5". The trailing space keeps a prefix to numbered items.
    // "Sensors" and "Sampling Channels" fit no rule and so yield false.
    static const Rule kRules[] = {
        {"Global", false, bit(CONFIG_RADIO) | bit(CONFIG_GLOBAL_SAMPLING)},
        {"Accelerometer", true, bit(CONFIG_ACCEL) | bit(CONFIG_TRIPLE_AXIS) | bit(CONFIG_ACCEL_EXT)},
        {"Compass", true, bit(CONFIG_COMPASS) | bit(CONFIG_TRIPLE_AXIS)},
        {"Gyroscope", true, bit(CONFIG_TRIPLE_AXIS) | bit(CONFIG_GYRO)},
        {"Barometer", true, bit(CONFIG_SINGLE_AXIS)},
        {"Temperature", true, bit(CONFIG_SINGLE_AXIS)},
        {"Analog Inputs (All)", false, bit(CONFIG_ADC2) | bit(CONFIG_RASK_BOARD)},
        {"Input ", true, bit(CONFIG_ADC2) | bit(CONFIG_RASK_BOARD)},
        {"IEPE Voltage", false, bit(CONFIG_RASK_BOARD)},
        {"IMA", false, bit(CONFIG_IMA)},
        {"RTC", false, bit(CONFIG_RTC)},
        {"GNSS", false, bit(CONFIG_OTHER_AXIS)},
        {"Status", false, bit(CONFIG_STATUS)},
        {"vyraDAQ", false, bit(CONFIG_SINGLE_AXIS)},
        {"Channel ", true, bit(CONFIG_SINGLE_AXIS)},
        {"Sensor Excitation", false, bit(CONFIG_OTHER_AXIS)},
        {"Unknown Single ", true, bit(CONFIG_SINGLE_AXIS)},
        {"Unknown Dual ", true, bit(CONFIG_DUAL_AXIS)},
        {"Unknown Triple ", true, bit(CONFIG_TRIPLE_AXIS)},
        {"Unknown Quad ", true, bit(CONFIG_QUAD_AXIS)},
        {"Unknown Other ", true, bit(CONFIG_OTHER_AXIS)},
    };
    // Checked before bit is applied to type, because a shift by the width of unsigned long or more
    // is undefined.
    if (type > CONFIG_OTHER_AXIS) {
        return false;
    }
    const wxString text = tree->GetItemText(selected);
    for (const Rule& rule : kRules) {
        if (rule.prefix ? text.StartsWith(rule.text) : text == rule.text) {
            // Returns even when the bit is not set, so later rules are not tried. A new rule whose
            // text also fits an earlier prefix has to stand before it.
            return (rule.types & bit(type)) != 0;
        }
    }
    return false;
}
