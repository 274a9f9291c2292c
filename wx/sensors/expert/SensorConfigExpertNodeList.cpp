// The expert dialog's node list: which node is shown, when its tree is
// rebuilt, which page fill runs for the selected tree item, the list's two
// popup menus, and what a connection change or a version answer refreshes.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/ServiceMessage.h"
#include "data/ValueType.h"
#include "dll/DebugLog.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertRules.h"

namespace {

using Dialog = SensorConfigExpertDialog;
using expert_rules::LabelRule;
using expert_rules::Match;

// Together with the next value this is the filter of OnServiceResponse; an answer has to match
// both.
constexpr unsigned kExpertDeviceGroup = 1;
constexpr unsigned kExpertVersionResponse = 3;
// Motion sensors below this ID are generic three-axis descriptors; single
// values below the other one have a single-axis descriptor.
constexpr unsigned kFillTripleAxisEnd = 15;
constexpr unsigned kFillSingleAxisEnd = 8;
// The fixed sensor ID of the vyraDAQ pages. Settings and capabilities both use it and differ by
// channel only.
constexpr unsigned kFillDAQSensor = 2;

// The selected tree item a page fill is chosen for.
struct FillItem {
    // The item holds references to locals of OnNodeListClicked and is valid only during that call;
    // a fill must not keep it.
    Dialog& dialog;
    const tavorin::TavorinConfig& config;
    const wxString& port;
    unsigned node;
    wxTreeCtrl& tree;
    const wxString& label;
    const wxString& topLabel;
    // Mostly a count from 1, where 0 means no particular instance. The "Unknown" rows pass it on
    // as the sensor ID itself, so there 0 is an ordinary value.
    unsigned number;
};

// The fill is a plain function pointer. Lambdas in the table therefore cannot capture, and
// everything a fill needs has to come through the item.
struct FillRow {
    LabelRule rule;
    bool (*fill)(const FillItem& item);
};

// A missing title is ignored, since the page can be filled without it.
void SetFillTitle(Dialog& dialog, const char* name, const wxString& text)
{
    if (auto* title = dynamic_cast<wxStaticText*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)))) {
        title->SetLabel(text);
    }
}

// Settings unless the page's capabilities button is there and chosen.
bool FillShowsSettings(Dialog& dialog, const char* configButton)
{
    // The name passed in is that of the settings button. A page without one counts as showing
    // settings; if it exists but is not chosen, capabilities are shown.
    auto* button = dynamic_cast<wxRadioButton*>(dialog.FindWindow(wxXmlResource::GetXRCID(configButton)));
    return button == nullptr || button->GetValue();
}

const char* FillSettingsWord(bool settings) { return settings ? "Settings" : "Capabilities"; }

// The node's preferred sensor of the quantity, or the n-th when it holds that many.
unsigned FillMotionSensorID(const FillItem& item, tavorin::ValueType quantity)
{
    // With sensors 3 and 9, number 2 gives sensor 9. Number 0 or 3 gives the preferred sensor,
    // because the list has no such place.
    unsigned sensor = item.config.GetSensorID(quantity);
    const std::vector<unsigned> sensors = item.config.GetSensorIDs(quantity);
    if (item.number >= 1 && sensors.size() >= item.number) {
        sensor = sensors[item.number - 1];
    }
    return sensor;
}

// Follows the same scheme as FillMotion, except that the label decides between two quantities and
// only the normal one has a fixed record to fall back on. A high G item without a generic
// descriptor ID therefore cannot be filled.
bool FillAccelerometer(const FillItem& item)
{
    const bool highG = item.label.Contains("(High G)");
    const unsigned sensor =
        FillMotionSensorID(item, highG ? tavorin::VALUE_ACCELERATION_HIGH_G : tavorin::VALUE_ACCELERATION);
    if (sensor < kFillTripleAxisEnd) {
        return item.dialog.UseTripleAxisConfig(item.config, sensor);
    }
    return !highG && item.dialog.UseAccelConfig(item.config);
}

// Record method and quantity are template arguments so that each instance has the plain signature
// the table stores. An ID of 14 goes to the generic descriptor, 15 and above to the fixed record.
template <bool (Dialog::*FixedRecord)(const tavorin::TavorinConfig&), tavorin::ValueType Quantity>
bool FillMotion(const FillItem& item)
{
    const unsigned sensor = FillMotionSensorID(item, Quantity);
    if (sensor < kFillTripleAxisEnd) {
        return item.dialog.UseTripleAxisConfig(item.config, sensor);
    }
    return (item.dialog.*FixedRecord)(item.config);
}

template <tavorin::ValueType Quantity>
bool FillSingleValue(const FillItem& item)
{
    const unsigned sensor = FillMotionSensorID(item, Quantity);
    // There is no fixed record behind these quantities, so an ID of 8 or more fails at once. The
    // -1 stands where the DAQ fill passes a channel.
    return sensor < kFillSingleAxisEnd && item.dialog.UseSingleAxisConfig(item.config, sensor, -1);
}

// Serves the top item and its channels alike, since its table row also matches items below
// "vyraDAQ". Comparing the label itself tells the two apart.
bool FillDAQ(const FillItem& item)
{
    const bool settings = FillShowsSettings(item.dialog, "sensor_settings_vyra_radio_config");
    const bool group = item.label == "vyraDAQ";
    SetFillTitle(item.dialog, "sensor_settings_vyra_title",
                 group ? wxString::Format("vyraDAQ %s", FillSettingsWord(settings))
                       : wxString::Format("vyraDAQ Channel %d %s", static_cast<int>(item.number), FillSettingsWord(settings)));
    // Channel 0 addresses the group; a channel item passes the number from its label.
    const int channel = group ? 0 : static_cast<int>(item.number);
    return settings ? item.dialog.UseSingleAxisConfig(item.config, kFillDAQSensor, channel)
                    : item.dialog.UseSingleAxisCapability(item.config, kFillDAQSensor, channel);
}

// Tries two sources for the same page, first the board and then the ADC record. The item counts as
// filled when either succeeds.
bool FillAnalogInputs(const FillItem& item)
{
    const bool group = item.label == "Analog Inputs (All)";
    SetFillTitle(item.dialog, "sensor_settings_analog_title",
                 group ? wxString("Combined Analog Input Settings")
                       : wxString::Format("Analog Input %d Settings", static_cast<int>(item.number)));
    unsigned input = group ? 0 : item.number;
    const bool board = item.dialog.UseRaskBoardConfig(item.config, input);
    // With a board the input number is passed on unchanged, and the group's 0 is never translated.
    if (!board && input > 0) {
        // Without a board the inputs are numbered by the ADC index they were listed with.
        unsigned adcIndex = 0;
        const auto& ports = item.dialog.GetAnalogInputIndex();
        // The index is stored by port, node and input. Each level is searched with find, so a
        // lookup that fails adds no empty entries and leaves the index at 0.
        if (const auto port = ports.find(item.port); port != ports.end()) {
            if (const auto node = port->second.find(item.node); node != port->second.end()) {
                if (const auto known = node->second.find(input); known != node->second.end()) {
                    adcIndex = known->second;
                }
            }
        }
        // UseADC2Config counts from 1 because 0 stands for the group. An input listed with ADC
        // index 5 becomes 6, and an input that is not listed becomes 1.
        input = adcIndex + 1;
    }
    // Called even when the board was filled; folding both calls into one "or" expression would
    // skip it.
    const bool inputs = item.dialog.UseADC2Config(item.config, input);
    return board || inputs;
}

bool FillPowerManagement(const FillItem& item)
{
    const bool settings = FillShowsSettings(item.dialog, "sensor_settings_power_radio_config");
    SetFillTitle(item.dialog, "sensor_settings_power_title",
                 wxString::Format("Power Management %s", FillSettingsWord(settings)));
    // Kind and instance come from the position in the tree, as the label's number alone does not
    // tell the kind.
    const auto [kind, instance] = item.dialog.PowerManagementDescrFromTree(&item.tree);
    return settings ? item.dialog.UsePowerManagementSettings(item.config, kind, instance)
                    : item.dialog.UsePowerManagementCapabilities(item.config, kind, instance);
}

bool FillCustomChannel(const FillItem& item)
{
    const bool group = item.label == "Custom Channels";
    SetFillTitle(item.dialog, "sensor_settings_custom_title",
                 group ? wxString("Custom Channel Settings")
                       : wxString::Format("Custom Channel %d Settings", static_cast<int>(item.number)));
    // The group is -1 here, not 0 as for the DAQ and analog inputs.
    return item.dialog.UseCustomChannel(group ? -1 : static_cast<int>(item.number));
}

// Turns a dialog method that needs only the configuration into a function the table can hold.
template <bool (Dialog::*Fill)(const tavorin::TavorinConfig&)>
bool FillRecord(const FillItem& item)
{
    return (item.dialog.*Fill)(item.config);
}

// Tried in order, the first row that applies wins; an item no row takes
// ("Sensors", "Unknown Dual 0", ...) cannot be filled.
const FillRow kFillRows[] = {
    {{Match::Label, "Global"}, &FillRecord<&Dialog::UseGlobalConfig>},
    {{Match::Label, "Radio"}, &FillRecord<&Dialog::UseRadioConfig>},
    {{Match::Label, "Flash Logging"}, &FillRecord<&Dialog::UseLoggingConfig>},
    {{Match::Label, "RTC"}, &FillRecord<&Dialog::UseRTCConfig>},
    {{Match::LabelPrefix, "Accelerometer"}, &FillAccelerometer},
    {{Match::LabelPrefix, "Compass"}, &FillMotion<&Dialog::UseCompassConfig, tavorin::VALUE_COMPASS>},
    {{Match::LabelPrefix, "Gyroscope"}, &FillMotion<&Dialog::UseGyroConfig, tavorin::VALUE_GYROSCOPE>},
    {{Match::LabelPrefix, "Barometer"}, &FillSingleValue<tavorin::VALUE_PRESSURE>},
    {{Match::LabelPrefix, "Temperature"}, &FillSingleValue<tavorin::VALUE_TEMPERATURE>},
    {{Match::LabelPrefix, "Unknown Triple "},
     [](const FillItem& item) { return item.dialog.UseTripleAxisConfig(item.config, item.number); }},
    {{Match::LabelPrefix, "Unknown Single "},
     [](const FillItem& item) { return item.dialog.UseSingleAxisConfig(item.config, item.number, -1); }},
    {{Match::LabelOrTop, "vyraDAQ"}, &FillDAQ},
    {{Match::Label, "IEPE Voltage"}, &FillRecord<&Dialog::UseIEPEConfig>},
    {{Match::LabelOrTop, "Analog Inputs (All)"}, &FillAnalogInputs},
    {{Match::Label, "ADC"}, &FillRecord<&Dialog::UseADCConfig>},
    {{Match::Label, "IMA"}, &FillRecord<&Dialog::UseIMAConfig>},
    {{Match::Label, "GNSS"}, &FillRecord<&Dialog::UseGPSConfig>},
    {{Match::Label, "Time of Flight"}, &FillRecord<&Dialog::UseTOFConfig>},
    {{Match::LabelOrTop, "Power Management"}, &FillPowerManagement},
    {{Match::Label, "Correlation"}, &FillRecord<&Dialog::UseCorrelationConfig>},
    {{Match::Label, "Status"}, &FillRecord<&Dialog::UseStatusConfig>},
    {{Match::Label, "Scheduler"}, &FillRecord<&Dialog::UseSchedulerConfig>},
    {{Match::LabelOrTop, "Custom Channels"}, &FillCustomChannel},
};

// The first matching row decides for good: if its fill returns false, later rows are not tried. A
// new row with a broad prefix must therefore stand after the more specific ones.
bool FillSelectedPage(const FillItem& item)
{
    for (const FillRow& row : kFillRows) {
        if (expert_rules::Applies(row.rule, item.label, item.topLabel)) {
            return row.fill(item);
        }
    }
    return false;
}

// A page with an inner book of settings and capabilities that could not be
// filled turns that book back to its first page.
void TurnFillInnerBook(Dialog& dialog, const char* name)
{
    // ChangeSelection sends no page-change events, unlike SetSelection, so turning the book does
    // not set off another fill.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)))) {
        book->ChangeSelection(0);
    }
}

}  // namespace

// Brings tree and page in line with the selected node. The event's integer carries a marker:
// without one, a click on the node already shown does nothing; a full refresh rebuilds the tree
// and fills the page; a page refill fills the page only. Each path that ends without a filled page
// resets the shown node, so that the next click starts over.
void SensorConfigExpertDialog::OnNodeListClicked(wxListEvent& event)
{
    if (m_initializing) {
        return;
    }
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    auto* book = dynamic_cast<wxBookCtrlBase*>(FindWindow(XRCID("sensor_settings_sensors")));
    auto* apply = dynamic_cast<wxButton*>(FindWindow(XRCID("sensor_settings_apply")));
    auto* request = dynamic_cast<wxButton*>(FindWindow(XRCID("sensor_settings_node_list_request")));
    if (tree == nullptr || book == nullptr || apply == nullptr || request == nullptr) {
        ReportUnavailable("OnNodeListClicked");
        return;
    }
    const wxString port = CurrentPort();
    // The shown node goes back to 0 along with the tree; otherwise a later click on the same node
    // would be taken for already done and leave the dialog empty.
    const auto showNothing = [&] {
        ClearSensorTree();
        SelectPanel(wxEmptyString, wxEmptyString, false);
        apply->Disable();
        request->Disable();
        m_shownNodes[port] = 0;
    };
    unsigned node = kAllNodes;
    if (!GetDestID(node)) {
        TAVORIN_LOG(1, (m_nodeList->GetItemCount() > 0 ? L"no node selected" : L"empty list."));
        showNothing();
        return;
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, port, node);
    // The node can be in the list before its configuration has arrived.
    if (working == nullptr) {
        TAVORIN_LOG(0, L"SensorConfig: OnNodeListClicked nodeID=" << node << L" does not (yet) have config!");
        showNothing();
        return;
    }
    // A handle on the same records: the store may change while pages fill.
    const tavorin::TavorinConfig config = *working;
    const int marker = event.GetInt();
    // If node 5 is shown, a plain click on 5 ends here, while a click on 7 or a marked event for 5
    // goes on.
    if (m_shownNodes[port] == node && marker != kMarkerFullRefresh && marker != kMarkerPageRefill) {
        return;
    }
    // Rebuilding is limited to a change of node or a full refresh, so a page refill leaves the
    // tree and its selection alone.
    if ((m_shownNodes[port] != node || marker == kMarkerFullRefresh) && marker != kMarkerPageRefill) {
        AddSensorsToTree(config, node);
    }
    m_shownNodes[port] = node;

    // Read after the possible rebuild, because item IDs from the old tree would no longer be
    // valid.
    const wxTreeItemId selected = expert_rules::SelectedItem(*tree);
    if (!selected.IsOk()) {
        SelectPanel(wxEmptyString, wxEmptyString, false);
        apply->Disable();
        request->Disable();
        m_shownNodes[port] = 0;
        return;
    }
    const wxString label = tree->GetItemText(selected);
    const wxString topLabel = expert_rules::TopLabel(*tree, selected);
    // The page is chosen before it is filled and is withdrawn below if the fill fails.
    SelectPanel(label, topLabel, false);
    const FillItem item{*this, config, port, node, *tree, label, topLabel, expert_rules::ItemNumber(label)};
    // The two pages with inner books stay visible and only turn back to the first inner page, so
    // their settings and capabilities buttons remain within reach. Other pages are blanked. In
    // both cases the buttons are disabled and the shown node is reset.
    if (!FillSelectedPage(item)) {
        if (label == "vyraDAQ" || topLabel == "vyraDAQ") {
            TurnFillInnerBook(*this, "sensor_settings_vyra_book");
        } else if (label == "Power Management" || topLabel == "Power Management") {
            TurnFillInnerBook(*this, "sensor_settings_power_book");
        } else {
            SelectPanel(wxEmptyString, wxEmptyString, false);
        }
        apply->Disable();
        request->Disable();
        m_shownNodes[port] = 0;
    }
    // The fill may have changed titles and other labels, so the page is laid out again to fit
    // them.
    if (wxWindow* page = book->GetCurrentPage()) {
        page->Layout();
    }
    Refresh();
}

// Both popups use the same menu object; each handler sets the title anew because the other may
// have changed it.
void SensorConfigExpertDialog::OnNodeListRightClicked(wxListEvent&)
{
    m_nodeMenu.SetTitle("Selected Node Options");
    PopupMenu(&m_nodeMenu);
}

void SensorConfigExpertDialog::OnNodeListColumnRightClicked(wxListEvent&)
{
    // The request items address every node while the menu runs.
    m_broadcastMenu = true;
    m_nodeMenu.SetTitle("Broadcast options");
    PopupMenu(&m_nodeMenu);
    // Cleared only once PopupMenu has returned, since the chosen item's handler runs inside that
    // call and has to see the flag still set.
    m_broadcastMenu = false;
}

// Title and button follow different ports: the title shows the main window's current one, the
// button depends on the port this event is about.
void SensorConfigExpertDialog::OnSerialUpdate(const wxString& port, bool connected, bool refill, bool)
{
    SerialUpdate(port, connected, refill);
    const wxString current = m_mainFrame->GetSerial();
    if (current.empty()) {
        SetTitle("Sensor Settings");
    } else {
        // A log file's marker is dropped, so "log:run1" is shown as "Sensor Settings (run1)",
        // while a port name appears unchanged.
        SetTitle("Sensor Settings (" + (current.StartsWith("log:") ? current.AfterFirst(':') : current) + ")");
    }
    if (auto* all = dynamic_cast<wxButton*>(FindWindow(XRCID("sensor_settings_node_list_request_all")))) {
        // Requests need a live connection; a replayed log has no nodes that could answer.
        all->Enable(connected && !port.empty() && !port.StartsWith("log:"));
    }
}

void SensorConfigExpertDialog::OnServiceResponse(const wxString& port, unsigned nodeID,
                                                 const std::shared_ptr<tavorin::ServiceResponse>& response)
{
    // The null test has to stay first, as the comparisons after it use the response.
    if (response == nullptr || static_cast<unsigned>(response->GetGroup()) != kExpertDeviceGroup ||
        static_cast<unsigned>(response->GetType()) != kExpertVersionResponse) {
        return;
    }
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    if (tree == nullptr) {
        return;
    }
    const wxTreeItemId selected = expert_rules::SelectedItem(*tree);
    // Filled by GetDestID within the condition below, so that call must remain ahead of the
    // comparison with nodeID.
    unsigned shown = kAllNodes;
    // The global page's rate list depends on the node's model, which the version tells.
    if (selected.IsOk() && tree->GetItemText(selected) == "Global" && GetDestID(shown) && shown == nodeID &&
        port == m_mainFrame->GetSerial()) {
        // The node is already shown, so an unmarked update would end early in OnNodeListClicked.
        // This marker gets past that check and keeps the tree as it is.
        OnNodeListUpdate(kMarkerPageRefill);
    }
}
