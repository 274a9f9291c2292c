// The expert dialog's apply path: the selected item's page is built once
// per destination node (checked rows, all nodes, or the selected row) and
// each record leaves in a container of its own, after one question; the
// broadcast box and the store countdown's message.
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/ValueType.h"
#include "wx/app/MessageBox.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertRules.h"

namespace {

using Dialog = SensorConfigExpertDialog;
using expert_rules::LabelRule;
using expert_rules::Match;
using tavorin::ConfigType;

// Default sensor argument of ApplyHas, for record kinds that are looked up without a sensor
// number.
constexpr unsigned kApplyWholeRecord = static_cast<unsigned>(-1);
// Both axis limits are inclusive: sensor 14 still gets a triple-axis record, while 15 falls back
// to the fixed record of its kind or to nothing.
constexpr unsigned kApplyLastTripleAxis = 14;
constexpr unsigned kApplyLastSingleAxis = 7;
constexpr unsigned kApplyDAQSensor = 2;
constexpr unsigned kApplyPowerSensor = 0;
constexpr unsigned kApplyGNSSSensor = 2;
constexpr unsigned kApplySchedulerSensor = 3;
constexpr unsigned kApplyTOFSensor = 10;

// What one destination's build produced.
struct ApplyBuilt {
    // OnSetConfig tests `first` before it looks at `second` and skips the node when `first` is
    // empty, so a lone record has to be put here.
    Dialog::BuiltConfig first;
    Dialog::BuiltConfig second;
    // Set when the dialog applied the custom channel itself; the destination then counts as done
    // although no record is sent for it.
    bool customChannelApplied = false;
    // The analog pages hand their messages over instead of showing them.
    bool analog = false;
    wxString errors;
    wxString warnings;
};

// The selected item and the node a record is built for.
struct ApplyItem {
    // The reference members point at the caller's variables, so an item is meant for the duration
    // of one build call and must not be stored.
    Dialog& dialog;
    wxTreeCtrl& tree;
    const wxString& label;
    const wxString& topLabel;
    // A one-based position where ApplySensorID uses it, but the sensor ID itself for the "Unknown
    // Triple" and "Unknown Single" items.
    unsigned number;
    const wxString& port;
    unsigned node;
};

// Pairs a label test with the function that builds the page. `build` is a plain function pointer,
// so whatever differs between similar pages has to come in as a template argument or through the
// item.
struct ApplyRow {
    LabelRule rule;
    // May rename the configuration (`name`) for the question and the failure line.
    ApplyBuilt (*build)(const ApplyItem& item, wxString& name);
};

ApplyBuilt ApplyBuiltOf(Dialog::BuiltConfig record)
{
    ApplyBuilt built;
    built.first = std::move(record);
    return built;
}

// Asks about the item's node, so for a broadcast the selected row's node decides whether the page
// can be built.
bool ApplyHas(const ApplyItem& item, ConfigType kind, unsigned sensor = kApplyWholeRecord)
{
    return item.dialog.HasConfig(item.node, kind, sensor);
}

// The node's preferred sensor of the quantity in its received
// configuration, or its n-th one when it has that many.
unsigned ApplySensorID(const ApplyItem& item, tavorin::ValueType quantity)
{
    // A negative ID would become a huge unsigned value here, which the callers' upper limits then
    // turn away.
    auto sensor = static_cast<unsigned>(item.dialog.GetSensorID(item.node, quantity));
    const std::vector<unsigned> sensors = item.dialog.GetSensorIDs(item.node, quantity);
    // With sensors {0, 5}, number 2 picks sensor 5, while number 3 exceeds the list and number 0
    // means no position, so both keep the preferred sensor.
    if (item.number >= 1 && sensors.size() >= item.number) {
        sensor = sensors[item.number - 1];
    }
    return sensor;
}

// Getter and record kind are template arguments, so each use in the table becomes a function of
// its own with the signature ApplyRow::build expects. A node without the record yields an empty
// result and is skipped.
template <Dialog::BuiltConfig (Dialog::*Build)(const unsigned int&), ConfigType Kind,
          unsigned Sensor = kApplyWholeRecord>
ApplyBuilt ApplyRecord(const ApplyItem& item, wxString&)
{
    return ApplyHas(item, Kind, Sensor) ? ApplyBuiltOf((item.dialog.*Build)(item.node)) : ApplyBuilt();
}

// Tries three record forms in turn: the triple-axis record if the sensor number is in range, then
// the extended accelerometer record, then the plain one. A node that has both of the latter gets
// just the extended one, so the order matters.
ApplyBuilt ApplyAccelerometer(const ApplyItem& item, wxString&)
{
    const unsigned sensor = ApplySensorID(
        item, item.label.Contains("(High G)") ? tavorin::VALUE_ACCELERATION_HIGH_G : tavorin::VALUE_ACCELERATION);
    if (sensor <= kApplyLastTripleAxis) {
        return ApplyBuiltOf(item.dialog.GetTripleAxisConfig(item.node, sensor));
    }
    if (ApplyHas(item, tavorin::CONFIG_ACCEL_EXT)) {
        return ApplyBuiltOf(item.dialog.GetAccelConfigExt(item.node));
    }
    if (ApplyHas(item, tavorin::CONFIG_ACCEL)) {
        return ApplyBuiltOf(item.dialog.GetAccelConfig(item.node));
    }
    return {};
}

// Same scheme as ApplyAccelerometer with a single fallback: a sensor above 14 uses the fixed
// record, provided the node has one.
template <Dialog::BuiltConfig (Dialog::*Fixed)(const unsigned int&), ConfigType FixedKind,
          tavorin::ValueType Quantity>
ApplyBuilt ApplyMotion(const ApplyItem& item, wxString&)
{
    const unsigned sensor = ApplySensorID(item, Quantity);
    if (sensor <= kApplyLastTripleAxis) {
        return ApplyBuiltOf(item.dialog.GetTripleAxisConfig(item.node, sensor));
    }
    return ApplyHas(item, FixedKind) ? ApplyBuiltOf((item.dialog.*Fixed)(item.node)) : ApplyBuilt();
}

template <tavorin::ValueType Quantity>
ApplyBuilt ApplySingleValue(const ApplyItem& item, wxString&)
{
    const unsigned sensor = ApplySensorID(item, Quantity);
    // There is no older record to fall back to: sensor 7 is built, sensor 8 gives an empty result.
    // The -1 fills the channel argument, which ApplyDAQ uses to pick an input.
    return sensor <= kApplyLastSingleAxis ? ApplyBuiltOf(item.dialog.GetSingleAxisConfig(item.node, sensor, -1))
                                          : ApplyBuilt();
}

ApplyBuilt ApplyUnknownTriple(const ApplyItem& item, wxString&)
{
    // The number from the label goes in directly as the sensor ID, without ApplySensorID's lookup
    // and without a check that the node has the record.
    return ApplyBuiltOf(item.dialog.GetTripleAxisConfig(item.node, item.number));
}

ApplyBuilt ApplyUnknownSingle(const ApplyItem& item, wxString&)
{
    return ApplyBuiltOf(item.dialog.GetSingleAxisConfig(item.node, item.number, -1));
}

ApplyBuilt ApplyDAQ(const ApplyItem& item, wxString& name)
{
    // Set before the check, so that the failure line in the log carries this name too when the
    // node has no such record.
    name = "vyraDAQ";
    if (!ApplyHas(item, tavorin::CONFIG_SINGLE_AXIS, kApplyDAQSensor)) {
        return {};
    }
    // The group item passes channel 0, an item below it passes its own number, so number 3 becomes
    // channel 3.
    const int channel = item.label == "vyraDAQ" ? 0 : static_cast<int>(item.number);
    return ApplyBuiltOf(item.dialog.GetSingleAxisConfig(item.node, kApplyDAQSensor, channel));
}

// Needs no ApplyHas check, since GetIEPEConfig itself returns an empty record for a node without a
// sensor board.
ApplyBuilt ApplyIEPE(const ApplyItem& item, wxString&) { return ApplyBuiltOf(item.dialog.GetIEPEConfig(item.node)); }

ApplyBuilt ApplyADC(const ApplyItem& item, wxString&)
{
    return ApplyHas(item, tavorin::CONFIG_ADC) ? ApplyBuiltOf(item.dialog.GetADCConfig(item.node)) : ApplyBuilt();
}

// The result is null when the node has no working configuration; callers must test it before use.
const tavorin::TavorinConfig* ApplyWorkingConfig(const ApplyItem& item)
{
    return sensor_queries::FindNode(item.dialog.GetWorkingConfigs(), item.port, item.node);
}

// Without a sensor board the tree numbers a node's inputs by ascending ADC
// index; the page was filled for the recorded index + 1, so the build edits
// that same input.
unsigned ApplyAnalogInputNumber(const ApplyItem& item)
{
    unsigned adcIndex = 0;
    // A port, node or number that is not found leaves the index at 0 and so leads to input 1; a
    // recorded index of 4 leads to input 5.
    const auto& ports = item.dialog.GetAnalogInputIndex();
    if (const auto port = ports.find(item.port); port != ports.end()) {
        if (const auto node = port->second.find(item.node); node != port->second.end()) {
            if (const auto known = node->second.find(item.number); known != node->second.end()) {
                adcIndex = known->second;
            }
        }
    }
    return adcIndex + 1;
}

ApplyBuilt ApplyAnalogInputs(const ApplyItem& item, wxString& name)
{
    ApplyBuilt built;
    built.analog = true;
    const bool group = item.label == "Analog Inputs (All)";
    // Input 0 stands for the whole group in the getters called below.
    const unsigned input = group ? 0 : item.number;
    const tavorin::TavorinConfig* working = ApplyWorkingConfig(item);
    const bool board = working != nullptr && working->HasConfig(tavorin::CONFIG_RASK_BOARD);
    // Both getters run for each node and add to the same two texts, so complaints about the board
    // and about the ADC appear together. Without a board this record comes back empty and the ADC
    // record can still be sent alone.
    Dialog::BuiltConfig boardRecord =
        item.dialog.GetRaskBoardConfig(item.node, static_cast<int>(input), built.errors, built.warnings);
    // The item number is used as it stands for the group and for nodes with a board; otherwise it
    // must be translated to the input the page was filled from.
    const unsigned adcInput = group || board ? input : ApplyAnalogInputNumber(item);
    Dialog::BuiltConfig inputsRecord =
        item.dialog.GetADC2Config(item.node, static_cast<int>(adcInput), built.errors, built.warnings);
    // Assigned afresh for each destination, so a suffix added for one node does not carry over to
    // the next.
    name = "Analog Input";
    // The suffix is added just for nodes that have both records, where an empty half means its
    // settings are left out. The question then tells the user which part will not be sent.
    if (board && working->HasConfig(tavorin::CONFIG_ADC2)) {
        if (!boardRecord && inputsRecord) {
            name += " (without Sensor Board settings)";
        } else if (boardRecord && !inputsRecord) {
            name += " (without ADC settings)";
        }
    }
    // Moves the ADC record into `first` when the board record is empty; left in `second` it would
    // be dropped by OnSetConfig.
    if (boardRecord) {
        built.first = std::move(boardRecord);
        built.second = std::move(inputsRecord);
    } else {
        built.first = std::move(inputsRecord);
    }
    return built;
}

ApplyBuilt ApplyPowerManagement(const ApplyItem& item, wxString& name)
{
    name = "Power Management";
    // Kind and instance come from the tree, not from item.number, because the getter needs both to
    // know which setting the page shows.
    const auto [kind, instance] = item.dialog.PowerManagementDescrFromTree(&item.tree);
    if (!ApplyHas(item, tavorin::CONFIG_OTHER_AXIS, kApplyPowerSensor)) {
        return {};
    }
    return ApplyBuiltOf(item.dialog.GetPowerManagementSettings(item.node, kind, instance));
}

ApplyBuilt ApplyCustomChannelItem(const ApplyItem& item, wxString& name)
{
    name = "Custom Channel";
    ApplyBuilt built;
    const int channel = item.label == "Custom Channels" ? -1 : static_cast<int>(item.number);
    // Channel -1 addresses the group item. No record is returned, so the flag is the one sign of
    // success that OnSetConfig sees.
    built.customChannelApplied = item.dialog.ApplyCustomChannel(item.node, channel);
    return built;
}

// Tried in order; the first row that applies wins. Items no row takes
// ("Sensors", "Unknown Dual 0", ...) build nothing.
const ApplyRow kApplyRows[] = {
    {{Match::Label, "Global"}, &ApplyRecord<&Dialog::GetGlobalConfig, tavorin::CONFIG_GLOBAL_SAMPLING>},
    {{Match::Label, "Radio"}, &ApplyRecord<&Dialog::GetRadioConfig, tavorin::CONFIG_RADIO>},
    {{Match::Label, "Flash Logging"}, &ApplyRecord<&Dialog::GetLoggingConfig, tavorin::CONFIG_LOGGING>},
    {{Match::Label, "RTC"}, &ApplyRecord<&Dialog::GetRTCConfig, tavorin::CONFIG_RTC>},
    {{Match::LabelPrefix, "Accelerometer"}, &ApplyAccelerometer},
    {{Match::LabelPrefix, "Compass"},
     &ApplyMotion<&Dialog::GetCompassConfig, tavorin::CONFIG_COMPASS, tavorin::VALUE_COMPASS>},
    {{Match::LabelPrefix, "Gyroscope"},
     &ApplyMotion<&Dialog::GetGyroConfig, tavorin::CONFIG_GYRO, tavorin::VALUE_GYROSCOPE>},
    {{Match::LabelPrefix, "Barometer"}, &ApplySingleValue<tavorin::VALUE_PRESSURE>},
    {{Match::LabelPrefix, "Temperature"}, &ApplySingleValue<tavorin::VALUE_TEMPERATURE>},
    {{Match::LabelPrefix, "Unknown Triple "}, &ApplyUnknownTriple},
    {{Match::LabelPrefix, "Unknown Single "}, &ApplyUnknownSingle},
    {{Match::LabelOrTop, "vyraDAQ"}, &ApplyDAQ},
    {{Match::Label, "IEPE Voltage"}, &ApplyIEPE},
    {{Match::LabelOrTop, "Analog Inputs (All)"}, &ApplyAnalogInputs},
    {{Match::Label, "ADC"}, &ApplyADC},
    {{Match::Label, "IMA"}, &ApplyRecord<&Dialog::GetIMAConfig, tavorin::CONFIG_IMA>},
    {{Match::Label, "GNSS"}, &ApplyRecord<&Dialog::GetGPSConfig, tavorin::CONFIG_OTHER_AXIS, kApplyGNSSSensor>},
    {{Match::Label, "Time of Flight"},
     &ApplyRecord<&Dialog::GetTOFConfig, tavorin::CONFIG_OTHER_AXIS, kApplyTOFSensor>},
    {{Match::LabelOrTop, "Power Management"}, &ApplyPowerManagement},
    {{Match::Label, "Correlation"}, &ApplyRecord<&Dialog::GetCorrelationConfig, tavorin::CONFIG_CORRELATION>},
    {{Match::Label, "Status"}, &ApplyRecord<&Dialog::GetStatusConfig, tavorin::CONFIG_STATUS>},
    {{Match::Label, "Scheduler"},
     &ApplyRecord<&Dialog::GetSchedulerConfig, tavorin::CONFIG_OTHER_AXIS, kApplySchedulerSensor>},
    {{Match::LabelOrTop, "Custom Channels"}, &ApplyCustomChannelItem},
};

// The search ends at the first matching row even if its builder returns nothing; later rows are
// not tried as a fallback. Builders that leave `name` alone keep the item's label in the question.
ApplyBuilt BuildForNode(const ApplyItem& item, wxString& name)
{
    for (const ApplyRow& row : kApplyRows) {
        if (expert_rules::Applies(row.rule, item.label, item.topLabel)) {
            return row.build(item, name);
        }
    }
    return {};
}

}  // namespace

void SensorConfigExpertDialog::OnButtonSet(wxCommandEvent&) { OnSetConfig(false); }

void SensorConfigExpertDialog::OnButtonSetAll(wxCommandEvent&) { OnSetConfig(true); }

// Collects the destinations, then builds, confirms and sends per node. Pages are rebuilt for each
// node because sensor numbers and available records can differ between nodes with the same item
// selected.
void SensorConfigExpertDialog::OnSetConfig(bool all)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    auto* broadcastBox = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("sensor_settings_node_list_broadcast")));
    if (tree == nullptr || broadcastBox == nullptr) {
        ReportUnavailable("OnSetConfig");
        return;
    }
    const wxTreeItemId selected = expert_rules::SelectedItem(*tree);
    if (!selected.IsOk()) {
        return;
    }
    std::vector<unsigned> destinations;
    if (all) {
        // Broadcasting replaces the checked rows by the single destination kAllNodes, so one
        // container is sent instead of one per node.
        destinations = broadcastBox->GetValue() ? std::vector<unsigned>{kAllNodes} : GetDestIDs();
        if (destinations.empty()) {
            ShowInfoBar("Check the nodes that should receive the (modified) configuration!", wxICON_INFORMATION);
            return;
        }
        // Not the Hide button's: a message a page asked to keep stays.
        wxCommandEvent automatic;
        OnHideInfoBar(automatic);
    } else {
        unsigned node = kAllNodes;
        if (!GetDestID(node)) {
            return;
        }
        destinations.push_back(node);
    }

    const wxString label = tree->GetItemText(selected);
    const wxString topLabel = expert_rules::TopLabel(*tree, selected);
    const unsigned number = expert_rules::ItemNumber(label);
    const wxString port = CurrentPort();
    wxString name = label;
    // Serves two purposes: the question is asked only while it is true, and if it is still true
    // after the loop the failure is logged. With three checked nodes the user is therefore asked
    // once, before the first send.
    bool nothingDoneYet = true;
    // Keeps a message from an earlier node on screen when a later node builds without complaint.
    bool analogShown = false;
    wxString refusals;
    for (const unsigned destination : destinations) {
        // Created anew in each pass, so records built for one node cannot end up in the next
        // node's container.
        tavorin::TavorinConfig container;
        container.SetIsRequest(false);
        unsigned buildNode = destination;
        // A broadcast is built from the selected row's node.
        if (destination == kAllNodes && !GetDestID(buildNode)) {
            // A broadcast has no other destination, so leaving the loop leads straight to the
            // failure line in the log.
            break;
        }
        // Values are taken from buildNode, but the container goes to `destination`; the two differ
        // for a broadcast.
        const ApplyBuilt built = BuildForNode({*this, *tree, label, topLabel, number, port, buildNode}, name);
        if (built.analog) {
            // Errors do not end the pass: if one of the two analog records could be built, it is
            // still offered for sending below.
            if (!built.errors.empty()) {
                ShowInfoBar(built.errors + built.warnings, wxICON_ERROR);
                m_infoBarHeldByPage = true;
                analogShown = true;
            } else if (!built.warnings.empty()) {
                ShowInfoBar(built.warnings, wxICON_WARNING);
                m_infoBarHeldByPage = true;
                analogShown = true;
            } else if (!analogShown) {
                wxCommandEvent automatic;
                OnHideInfoBar(automatic);
            }
        }
        if (built.customChannelApplied) {
            nothingDoneYet = false;
        }
        if (!built.first) {
            continue;
        }
        container.AddConfig(built.first);
        if (built.second) {
            container.AddConfig(built.second);
        }
        if (nothingDoneYet) {
            const wxString question =
                destination == kAllNodes
                    ? "Are you sure you want to broadcast the (modified) " + name + " configuration to all nodes?"
                    : "Are you sure you want to send the (modified) " + name + " configuration to all checked nodes?";
            // Declining ends the whole run. Nothing has been sent at this point, so there are no
            // collected refusals to show.
            if (ShowMessage(question, "Confirm", wxYES_NO | wxICON_QUESTION, this) != wxYES) {
                return;
            }
        }
        // The other nodes still get theirs; each reason is shown once.
        if (!SendConfig(port, container, destination, true, true) && !refusals.Contains(GetSendError())) {
            refusals += GetSendError() + "\n";
        }
        // Set after a refused send as well: the record was created, so the refusal is reported
        // instead of the failure line, and the question is not repeated.
        nothingDoneYet = false;
    }
    // Shown after the loop so that a later node's page message or automatic hide cannot replace
    // it.
    if (!refusals.empty()) {
        ShowInfoBar(refusals, wxICON_ERROR);
        m_infoBarHeldByPage = true;
    }
    if (nothingDoneYet) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Unable to create the " + name + " configuration.");
    }
}

void SensorConfigExpertDialog::OnCheckBroadcast(wxCommandEvent& event)
{
    auto* broadcastBox = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("sensor_settings_node_list_broadcast")));
    if (broadcastBox == nullptr) {
        ReportUnavailable("OnCheckBroadcast");
        return;
    }
    const bool broadcast = event.GetInt() != 0;
    // The rows keep their checked states for when broadcasting ends.
    if (m_nodeList != nullptr) {
        m_nodeList->EnableAll(!broadcast);
    }
    // SetValue sends no checkbox event in wxWidgets, so this does not call the handler again; it
    // brings the box in line with the state carried by the event.
    broadcastBox->SetValue(broadcast);
}

void SensorConfigExpertDialog::SetStoreConfigMessage(const wxString& message)
{
    auto* label = dynamic_cast<wxStaticText*>(FindWindow(XRCID("sensor_settings_autostore_message")));
    if (label == nullptr) {
        ReportUnavailable("SetStoreConfigMessage");
        return;
    }
    label->SetLabel(message);
}
