// The expert dialog's requests: the selected item's configuration, its
// defaults or a reset to them, and every configuration at once. A request
// carries no records, only flags and one entry per wanted record; the
// answers come back later through the ordinary receive path.
#include <wx/checkbox.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/SpecificSensorSettings.h"
#include "wx/app/MessageBox.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertRules.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using expert_rules::LabelRule;
using expert_rules::Match;
using tavorin::ConfigType;

// Passed as the sensor number when an entry names no single sensor.
constexpr int kRequestWholeRecord = -1;
// This and the next constant are inclusive upper ends of the scan in RequestSensorsOf; a sensor
// numbered above them is not asked for by quantity.
constexpr unsigned kRequestLastTripleAxis = 14;
constexpr unsigned kRequestLastSingleAxis = 7;
// A sensor number of CONFIG_SINGLE_AXIS, whereas the four constants after it number sensors of
// CONFIG_OTHER_AXIS.
constexpr int kRequestDAQSensor = 2;
constexpr int kRequestPowerSensor = 0;
constexpr int kRequestGNSSSensor = 2;
constexpr int kRequestSchedulerSensor = 3;
constexpr int kRequestTOFSensor = 10;

// Every entry of a request is made here, so all of them ask for AXIS_CONFIGURATION.
void RequestEntry(tavorin::TavorinConfig& request, ConfigType kind, int sensor = kRequestWholeRecord)
{
    request.AddConfig(kind, sensor, tavorin::AXIS_CONFIGURATION);
}

// One entry per sensor of the generic kind whose quantity is `quantity`.
void RequestSensorsOf(tavorin::TavorinConfig& request, ConfigType kind, unsigned lastSensor,
                      tavorin::ValueType quantity)
{
    // GetType tells what a sensor number measures, so for VALUE_COMPASS the triple-axis numbers 0
    // to 14 are tried and the matching ones added. No match adds nothing and is no error.
    for (unsigned sensor = 0; sensor <= lastSensor; ++sensor) {
        if (tavorin::SpecificSensorSettings::GetType(kind, sensor) == quantity) {
            RequestEntry(request, kind, static_cast<int>(sensor));
        }
    }
}

// Holds a reference to the label and is therefore valid only while the caller's string lives,
// which is the length of one AddItemRequests call.
struct RequestItem {
    const wxString& label;
    int number;
};

// Ties a label rule to the function that adds the entries. The functions are plain pointers, so
// whatever varies per row comes in as a template argument or through the item.
struct RequestRow {
    LabelRule rule;
    void (*add)(tavorin::TavorinConfig& request, const RequestItem& item);
    // The name the reset question uses; the item's label when null.
    const char* name;
};

// Ignores the item: kind and sensor are fixed at compile time, which lets one template serve many
// rows.
template <ConfigType Kind, int Sensor = kRequestWholeRecord>
void RequestOne(tavorin::TavorinConfig& request, const RequestItem&)
{
    RequestEntry(request, Kind, Sensor);
}

// Takes the sensor from the end of the label: "Unknown Triple 12" asks for triple-axis sensor 12.
// A label without a number asks for sensor 0.
template <ConfigType Kind>
void RequestNumbered(tavorin::TavorinConfig& request, const RequestItem& item)
{
    RequestEntry(request, Kind, item.number);
}

// One prefix row catches every accelerometer label, so the high-g case is told apart here. It has
// generic sensors only, while the ordinary item also stands for the two fixed-length records.
void RequestAccelerometer(tavorin::TavorinConfig& request, const RequestItem& item)
{
    if (item.label.Contains("(High G)")) {
        RequestSensorsOf(request, tavorin::CONFIG_TRIPLE_AXIS, kRequestLastTripleAxis,
                         tavorin::VALUE_ACCELERATION_HIGH_G);
        return;
    }
    RequestEntry(request, tavorin::CONFIG_ACCEL);
    RequestEntry(request, tavorin::CONFIG_ACCEL_EXT);
    RequestSensorsOf(request, tavorin::CONFIG_TRIPLE_AXIS, kRequestLastTripleAxis, tavorin::VALUE_ACCELERATION);
}

// The fixed-length record (if any) and the generic sensors of the quantity.
template <ConfigType Fixed, ConfigType Generic, unsigned Last, tavorin::ValueType Quantity>
void RequestMotion(tavorin::TavorinConfig& request, const RequestItem&)
{
    // A row without a fixed-length record, such as "Barometer", passes the same kind twice. Adding
    // it here would ask for the whole kind on top of the chosen sensors.
    if constexpr (Fixed != Generic) {
        RequestEntry(request, Fixed);
    }
    RequestSensorsOf(request, Generic, Last, Quantity);
}

void RequestAnalog(tavorin::TavorinConfig& request, const RequestItem&)
{
    RequestEntry(request, tavorin::CONFIG_RASK_BOARD);
    RequestEntry(request, tavorin::CONFIG_ADC2);
}

// Tried in order; the first row that applies wins. An item no row takes
// ("Sensors", a custom channel) still sends the flags.
const RequestRow kRequestRows[] = {
    {{Match::Label, "Global"}, &RequestOne<tavorin::CONFIG_GLOBAL_SAMPLING>, nullptr},
    {{Match::Label, "Radio"}, &RequestOne<tavorin::CONFIG_RADIO>, nullptr},
    {{Match::Label, "Flash Logging"}, &RequestOne<tavorin::CONFIG_LOGGING>, nullptr},
    {{Match::Label, "RTC"}, &RequestOne<tavorin::CONFIG_RTC>, nullptr},
    {{Match::LabelPrefix, "Accelerometer"}, &RequestAccelerometer, nullptr},
    {{Match::LabelPrefix, "Compass"},
     &RequestMotion<tavorin::CONFIG_COMPASS, tavorin::CONFIG_TRIPLE_AXIS, kRequestLastTripleAxis,
                    tavorin::VALUE_COMPASS>,
     nullptr},
    {{Match::LabelPrefix, "Gyroscope"},
     &RequestMotion<tavorin::CONFIG_GYRO, tavorin::CONFIG_TRIPLE_AXIS, kRequestLastTripleAxis,
                    tavorin::VALUE_GYROSCOPE>,
     nullptr},
    {{Match::LabelPrefix, "Barometer"},
     &RequestMotion<tavorin::CONFIG_SINGLE_AXIS, tavorin::CONFIG_SINGLE_AXIS, kRequestLastSingleAxis,
                    tavorin::VALUE_PRESSURE>,
     nullptr},
    {{Match::LabelPrefix, "Temperature"},
     &RequestMotion<tavorin::CONFIG_SINGLE_AXIS, tavorin::CONFIG_SINGLE_AXIS, kRequestLastSingleAxis,
                    tavorin::VALUE_TEMPERATURE>,
     nullptr},
    {{Match::LabelPrefix, "Unknown Single "}, &RequestNumbered<tavorin::CONFIG_SINGLE_AXIS>, nullptr},
    {{Match::LabelPrefix, "Unknown Dual "}, &RequestNumbered<tavorin::CONFIG_DUAL_AXIS>, nullptr},
    {{Match::LabelPrefix, "Unknown Triple "}, &RequestNumbered<tavorin::CONFIG_TRIPLE_AXIS>, nullptr},
    {{Match::LabelPrefix, "Unknown Quad "}, &RequestNumbered<tavorin::CONFIG_QUAD_AXIS>, nullptr},
    {{Match::LabelPrefix, "Unknown Other "}, &RequestNumbered<tavorin::CONFIG_OTHER_AXIS>, nullptr},
    // Every channel of the data-acquisition product, whichever is selected.
    {{Match::LabelOrTop, "vyraDAQ"}, &RequestOne<tavorin::CONFIG_SINGLE_AXIS, kRequestDAQSensor>, "vyraDAQ"},
    {{Match::Label, "IEPE Voltage"}, &RequestOne<tavorin::CONFIG_RASK_BOARD>, nullptr},
    {{Match::LabelOrTop, "Analog Inputs (All)"}, &RequestAnalog, "Analog"},
    {{Match::Label, "ADC"}, &RequestOne<tavorin::CONFIG_ADC>, nullptr},
    {{Match::Label, "IMA"}, &RequestOne<tavorin::CONFIG_IMA>, nullptr},
    {{Match::Label, "GNSS"}, &RequestOne<tavorin::CONFIG_OTHER_AXIS, kRequestGNSSSensor>, nullptr},
    {{Match::Label, "Time of Flight"}, &RequestOne<tavorin::CONFIG_OTHER_AXIS, kRequestTOFSensor>, nullptr},
    {{Match::LabelOrTop, "Power Management"}, &RequestOne<tavorin::CONFIG_OTHER_AXIS, kRequestPowerSensor>,
     "Power Management"},
    {{Match::Label, "Correlation"}, &RequestOne<tavorin::CONFIG_CORRELATION>, nullptr},
    {{Match::Label, "Status"}, &RequestOne<tavorin::CONFIG_STATUS>, nullptr},
    {{Match::Label, "Scheduler"}, &RequestOne<tavorin::CONFIG_OTHER_AXIS, kRequestSchedulerSensor>, nullptr},
};

// Adds the item's entries; returns the name the reset question uses.
wxString AddItemRequests(tavorin::TavorinConfig& request, const wxString& label, const wxString& topLabel)
{
    // Worked out for every label, though only the RequestNumbered rows use it; "Radio" simply
    // yields 0.
    const RequestItem item{label, static_cast<int>(expert_rules::ItemNumber(label))};
    for (const RequestRow& row : kRequestRows) {
        if (expert_rules::Applies(row.rule, label, topLabel)) {
            row.add(request, item);
            // The rows with a name of their own are those that also match by top-level label.
            // Whichever channel below "vyraDAQ" is selected, the question speaks of the whole
            // group.
            return row.name != nullptr ? wxString(row.name) : label;
        }
    }
    return label;
}

}  // namespace

// The first flag stands for defaults, the second for asking. Here the node is asked for its
// current configuration.
void SensorConfigExpertDialog::OnButtonGet(wxCommandEvent&) { OnGetConfig(false, true); }

// Asks for the defaults, which leaves both flags set.
void SensorConfigExpertDialog::OnButtonGetDefault(wxCommandEvent&) { OnGetConfig(true, true); }

// Defaults without the request flag: the node is told to reset, not to answer.
void SensorConfigExpertDialog::OnButtonSetDefault(wxCommandEvent&) { OnGetConfig(true, false); }

// Common path of the three buttons above: selected item, entries, destination, question, sending.
// Each step that fails or is declined returns before SendConfig, so nothing is sent in part.
void SensorConfigExpertDialog::OnGetConfig(bool isDefault, bool isRequest)
{
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    auto* broadcastBox = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("sensor_settings_node_list_broadcast")));
    if (tree == nullptr || broadcastBox == nullptr) {
        ReportUnavailable("OnGetConfig");
        return;
    }
    const wxTreeItemId selected = expert_rules::SelectedItem(*tree);
    if (!selected.IsOk()) {
        return;
    }
    tavorin::TavorinConfig request;
    request.SetIsRequest(isRequest);
    request.SetIsDefault(isDefault);
    const wxString name =
        AddItemRequests(request, tree->GetItemText(selected), expert_rules::TopLabel(*tree, selected));

    // GetDestID has to succeed even for a broadcast, although the node it delivers is then not
    // used.
    unsigned node = kAllNodes;
    if (!GetDestID(node)) {
        // Not even to all nodes: the column-header menu without a row sends nothing.
        return;
    }
    const bool broadcast = m_broadcastMenu || broadcastBox->GetValue();
    // Copied before the question is shown, so the request goes to the port the question was asked
    // for.
    const wxString port = CurrentPort();
    if (isDefault) {
        // With its leading blank, as the question has always read.
        const wxString target = broadcast ? wxString(" all nodes") : m_mainFrame->NodeToStr(node, port, 0);
        const wxString question =
            "Are you sure to reset the " + name + " configuration of " + target + " to its default settings?";
        // Any answer but Yes, including closing the box, drops the request.
        if (ShowMessage(question, "Confirm", wxYES_NO | wxICON_QUESTION, this) != wxYES) {
            return;
        }
    }
    SendConfig(port, request, broadcast ? kAllNodes : node, true, true);
}

// Needs no tree selection, since the entries do not depend on an item.
void SensorConfigExpertDialog::OnButtonGetAll(wxCommandEvent& event)
{
    auto* broadcastBox = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("sensor_settings_node_list_broadcast")));
    if (broadcastBox == nullptr) {
        ReportUnavailable("OnButtonGetAll");
        return;
    }
    const wxString port = CurrentPort();
    const auto& states = m_mainFrame->GetConfig().portStates;
    const auto state = states.find(port);
    // The search result is tested against the end before it is read. An unknown or closed port
    // ends the call silently.
    if (port.empty() || state == states.end() || state->second != PORT_OPEN) {
        return;
    }
    tavorin::TavorinConfig request;
    // Relies on the numeric order of ConfigType: each value from CONFIG_RADIO to CONFIG_OTHER_AXIS
    // gets an entry, so a kind numbered outside that range would not be asked for.
    for (unsigned kind = tavorin::CONFIG_RADIO; kind <= tavorin::CONFIG_OTHER_AXIS; ++kind) {
        RequestEntry(request, static_cast<ConfigType>(kind));
    }
    request.SetIsRequest(true);

    unsigned node = kAllNodes;
    // A node number carried by the event wins. Otherwise the broadcast menu, the request-all
    // control or the ticked box keeps kAllNodes, and GetDestID is called when none of them
    // applies.
    if (event.GetInt() >= 1) {
        // Another window chose the node (0xFFFF: all of them).
        node = static_cast<unsigned>(event.GetInt());
    } else if (!m_broadcastMenu && event.GetId() != XRCID("sensor_settings_node_list_request_all") &&
               !broadcastBox->GetValue() && !GetDestID(node)) {
        return;
    }
    SendConfig(port, request, node, true, true);
}
