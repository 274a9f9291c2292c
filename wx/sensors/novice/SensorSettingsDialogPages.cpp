// The novice dialog's page selection: the change handlers bound when a page
// is loaded, and the reaction to a tree selection.
#include <map>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

using Handler = void (SensorConfigNoviceDialog::*)(wxCommandEvent&);
using D = SensorConfigNoviceDialog;

// Decides which wxWidgets event BindPanelHandlers binds for a control; a new kind needs a case in
// the switch there.
enum class Kind { Check, Choice, Combo, Text, Radio, Pane, Link };

// One control of a page and what reacts to it. The control name is completed with the dialog's
// prefix only when it is bound.
struct Binding {
    std::string control;  // after "sensor_settings_novice_"
    Kind kind;
    Handler handler;  // null: the common change handler
};
using Bindings = std::vector<Binding>;

// Takes the first list by value, so a chain of additions builds one list in reading order and
// leaves its operands unchanged.
Bindings operator+(Bindings first, const Bindings& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A sensor page's rate box and its three flags.
Bindings RateAndFlags(const std::string& prefix)
{
    return {{prefix + "sampling_rate", Kind::Combo, nullptr},
            {prefix + "enable_sampling", Kind::Check, nullptr},
            {prefix + "transmit", Kind::Check, nullptr},
            {prefix + "log", Kind::Check, nullptr}};
}

// These two boxes have handlers of their own instead of the common one, so each page using them
// shares OnCheckScale and OnCheckOffset.
Bindings AdjustBoxes(const std::string& prefix)
{
    return {{prefix + "adjust_scaling", Kind::Check, &D::OnCheckScale},
            {prefix + "adjust_offset", Kind::Check, &D::OnCheckOffset}};
}

// Lists the scaling fields of all axes before the offset fields. Prefix "gyro_" with X, Y, Z gives
// gyro_scaling_X to gyro_scaling_Z, then gyro_offset_X to gyro_offset_Z.
Bindings ScaleOffsetFields(const std::string& prefix, const std::vector<const char*>& axes)
{
    Bindings fields;
    for (const char* field : {"scaling_", "offset_"}) {
        for (const char* axis : axes) {
            fields.push_back({prefix + field + axis, Kind::Text, nullptr});
        }
    }
    return fields;
}

// The prefix is put before the shared names only. The controls in middle differ from page to page
// and must be given with their prefix already in place.
Bindings MotionPage(const std::string& prefix, const Bindings& middle)
{
    return RateAndFlags(prefix) + middle + AdjustBoxes(prefix) + ScaleOffsetFields(prefix, {"X", "Y", "Z"}) +
           Bindings{{prefix + "coll_pane", Kind::Pane, nullptr}};
}

// Like a motion page, but with a range choice built in and the X axis as its only one.
Bindings SingleValuePage(const std::string& prefix)
{
    return RateAndFlags(prefix) + Bindings{{prefix + "range", Kind::Choice, nullptr}} + AdjustBoxes(prefix) +
           ScaleOffsetFields(prefix, {"X"}) + Bindings{{prefix + "coll_pane", Kind::Pane, nullptr}};
}

// Panel name to its controls, in binding order.
const std::map<wxString, Bindings>& PanelBindings()
{
    // Built by the lambda on the first call and constant afterwards, so the references handed out
    // stay valid for the rest of the program.
    static const std::map<wxString, Bindings> kBindings = [] {
        std::map<wxString, Bindings> panels;
        // The keys must equal the panel names passed to BindPanelHandlers, and the control names
        // those in the dialog's resource. A misspelt control raises no error: GetXRCID makes up an
        // id for an unknown name, and its handler simply never runs.
        panels["GlobalPanel"] = {{"global_enable_transmit", Kind::Check, nullptr},
                                 {"global_sampling_rate", Kind::Combo, &D::OnChangeSamplingRate},
                                 {"global_slots", Kind::Combo, &D::OnChangeSamplingRate},
                                 {"global_trigger_source", Kind::Choice, &D::OnSelectTriggerSource},
                                 {"global_transmit_type", Kind::Choice, nullptr},
                                 {"global_radio_channel", Kind::Choice, nullptr},
                                 {"global_radio_disable", Kind::Check, nullptr}};
        // The common change handler serves range and rate; only the scale and offset boxes on this
        // page have special handlers.
        panels["AccelPanel"] = MotionPage(
            "accel_", {{"accel_range", Kind::Choice, nullptr}, {"accel_rate", Kind::Choice, nullptr}});
        panels["GyroPanel"] = MotionPage(
            "gyro_", {{"gyro_range", Kind::Choice, nullptr}, {"gyro_temp_comp", Kind::Check, nullptr}});
        panels["CompassPanel"] = MotionPage("compass_", {{"compass_range", Kind::Choice, nullptr}});
        panels["PressurePanel"] = SingleValuePage("pressure_");
        panels["TemperaturePanel"] = SingleValuePage("temperature_");
        // This page mixes two prefixes, "analog_adc_" for the shared sensor controls and plain
        // "analog_" for the rest, the pane included. That is why it is put together here and not
        // by SingleValuePage.
        panels["AnalogPanel"] = RateAndFlags("analog_adc_") +
                                Bindings{{"analog_adc_input_mode", Kind::Choice, nullptr},
                                         {"analog_mode", Kind::Choice, &D::OnChoiceAnalogMode},
                                         {"analog_sensor_capacity", Kind::Combo, &D::OnChangeSensorCapacity},
                                         {"analog_charge_gain", Kind::Choice, &D::OnChangeSensorChargegain},
                                         {"analog_corner_freq", Kind::Choice, nullptr},
                                         {"analog_current_inject", Kind::Combo, nullptr},
                                         {"analog_coupling", Kind::Choice, &D::OnChangeSensorCoupling},
                                         {"analog_gain", Kind::Combo, nullptr},
                                         {"analog_lpf", Kind::Combo, nullptr}} +
                                AdjustBoxes("analog_adc_") + ScaleOffsetFields("analog_adc_", {"X"}) +
                                Bindings{{"analog_coll_pane", Kind::Pane, nullptr}};
        panels["IEPEPanel"] = {{"iepe_enabled", Kind::Check, &D::OnCheckIEPEEnable},
                               {"iepe_voltage", Kind::Combo, nullptr}};
        panels["IMAPanel"] = RateAndFlags("ima_") + Bindings{{"ima_interval", Kind::Combo, nullptr},
                                                             {"ima_values", Kind::Combo, nullptr}};
        panels["RTCPanel"] = {{"rtc_sampling_rate", Kind::Combo, nullptr},
                              {"rtc_enable_sampling", Kind::Check, nullptr},
                              {"rtc_external_trigger", Kind::Check, nullptr},
                              {"rtc_transmit", Kind::Check, nullptr},
                              {"rtc_log", Kind::Check, nullptr},
                              {"rtc_sampling_rate_type", Kind::Choice, &D::OnRTCType}};
        // The four shared controls plus thirteen flags, all handled by the common change handler.
        Bindings gnss = RateAndFlags("gps_");
        for (const char* flag : {"static_nav", "enable_utc", "enable_latlon", "enable_alt_elps", "enable_alt_msl",
                                 "enable_sog", "enable_cog", "enable_svif", "enable_hdop", "enable_ehpe",
                                 "enable_evpe", "enable_ete", "enable_ehve"}) {
            gnss.push_back({std::string("gps_") + flag, Kind::Check, nullptr});
        }
        panels["GNSSPanel"] = gnss;
        panels["StatusPanel"] = {{"status_enable", Kind::Check, nullptr}, {"status_interval", Kind::Combo, nullptr}};
        Bindings daq{{"vyra_sampling_rate", Kind::Combo, nullptr},
                     {"vyra_conversion", Kind::Combo, nullptr},
                     {"vyra_enable_sampling", Kind::Check, nullptr},
                     {"vyra_transmit", Kind::Check, nullptr},
                     {"vyra_log", Kind::Check, nullptr}};
        // The five channel types share one handler, OnVyraChannelType, which therefore has to find
        // out for itself which button is active.
        for (const char* type : {"low_voltage", "high_voltage", "iepe", "charge", "420ma"}) {
            daq.push_back({std::string("vyra_channel_") + type, Kind::Radio, &D::OnVyraChannelType});
        }
        // The five gain fields go to OnVyraGainChanged, while the other settings of the types only
        // record the change. The link at the end leads to the excitation page.
        panels["VyraDAQPanel"] = daq + Bindings{{"vyra_channel_low_voltage_mode", Kind::Choice, nullptr},
                                                {"vyra_channel_low_voltage_input_imp", Kind::Choice, nullptr},
                                                {"vyra_channel_low_voltage_coupling", Kind::Choice, nullptr},
                                                {"vyra_channel_low_voltage_gain", Kind::Text, &D::OnVyraGainChanged},
                                                {"vyra_channel_high_voltage_coupling", Kind::Choice, nullptr},
                                                {"vyra_channel_high_voltage_gain", Kind::Text, &D::OnVyraGainChanged},
                                                {"vyra_channel_iepe_current", Kind::Text, nullptr},
                                                {"vyra_channel_iepe_gain", Kind::Text, &D::OnVyraGainChanged},
                                                {"vyra_channel_charge_mode", Kind::Choice, nullptr},
                                                {"vyra_channel_charge_gain", Kind::Text, &D::OnVyraGainChanged},
                                                {"vyra_channel_charge_range", Kind::Choice, nullptr},
                                                {"vyra_channel_420ma_gain", Kind::Text, &D::OnVyraGainChanged},
                                                {"vyra_channel_sensor_excitation", Kind::Check, nullptr},
                                                {"vyra_channel_sensor_excitation_link", Kind::Link,
                                                 &D::OnShowVyraUserPower}};
        panels["PowerManagementPanel"] = {{"vyra_excitation_iepe", Kind::Text, nullptr},
                                          {"vyra_excitation_pos", Kind::Text, nullptr},
                                          {"vyra_excitation_neg", Kind::Text, nullptr}};
        panels["UnknownSensorPanel"] = RateAndFlags("unknown_");
        return panels;
    }();
    return kBindings;
}

}  // namespace

// Binds the handlers of one panel's controls; a panel without an entry gets none. Bind adds to
// what is there and replaces nothing, so this is meant to run once for each loaded page.
void SensorConfigNoviceDialog::BindPanelHandlers(const wxString& panel, wxPanel& page)
{
    if (const auto entry = PanelBindings().find(panel); entry != PanelBindings().end()) {
        for (const Binding& binding : entry->second) {
            // On the dialog, so that the fills' event blocker on the dialog holds them back.
            const int id = wxXmlResource::GetXRCID(wxString("sensor_settings_novice_") + binding.control);
            // A null handler in the table stands for OnConfigChanged, which just tracks the edit.
            const Handler handler = binding.handler != nullptr ? binding.handler : &D::OnConfigChanged;
            switch (binding.kind) {
            case Kind::Check:
                Bind(wxEVT_CHECKBOX, handler, this, id);
                break;
            case Kind::Choice:
                Bind(wxEVT_CHOICE, handler, this, id);
                break;
            case Kind::Combo:
                // Picking an entry sends the combo box event and typing sends the text event, so
                // both are needed to notice every edit. One pick can send both, so the handler
                // must bear being called twice.
                Bind(wxEVT_COMBOBOX, handler, this, id);
                Bind(wxEVT_TEXT, handler, this, id);
                break;
            case Kind::Text:
                Bind(wxEVT_TEXT, handler, this, id);
                break;
            case Kind::Radio:
                Bind(wxEVT_RADIOBUTTON, handler, this, id);
                break;
            case Kind::Pane:
                // The pane ignores the handler in the table: its event leads to OnCollapse and is
                // not a setting to be tracked.
                Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &D::OnCollapse, this, id);
                break;
            case Kind::Link:
                // A hyperlink event derives from wxCommandEvent, so the table's handler type fits
                // here as well.
                Bind(wxEVT_HYPERLINK, handler, this, id);
                break;
            }
        }
    }
    if (panel == "AnalogPanel") {
        if (auto* image = dynamic_cast<wxStaticBitmap*>(page.FindWindow(XRCID("sensor_settings_novice_analog_image")))) {
            image->SetBitmap(TavorinStudio::GetBitmapBundle("analog", wxSize(400, 105), false));
        }
    }
}

// Brings up the panel of the selected tree item and sets the node buttons. It does not call
// FillPage itself; what remains after the switch is left to SettleAfterTreeSelect.
void SensorConfigNoviceDialog::OnTreeSelect(wxTreeEvent& event)
{
    if (m_initializing) {
        return;
    }
    wxTreeCtrl* tree = nullptr;
    wxBookCtrlBase* book = nullptr;
    wxStaticText* title = nullptr;
    if (!FindPageControls("OnTreeSelect", tree, book, title)) {
        return;
    }
    // An event without a real item, or for the root, does not count as leaving a page, so a held
    // message stays held.
    if (event.GetItem().IsOk() && event.GetItem() != tree->GetRootItem()) {
        // A message of the page left behind no longer holds the bar.
        m_infoBarHeldByPage = false;
    }
    const wxString port = CurrentPort();
    // Goes by the tree's present selection, not by the item in the event, so the panel matches
    // what the tree shows.
    if (const wxTreeItemId selected = SelectedItem(*tree); selected.IsOk()) {
        SelectPanel(tree->GetItemText(selected), wxEmptyString, false);
        // A replayed file's nodes cannot be configured.
        EnableNodeButtons(!port.StartsWith("log:"));
        // Comes after the hold was released above, so the bar is no longer claimed by the page
        // that was left.
        OnHideInfoBar(event);
    } else {
        SelectPanel(wxEmptyString, wxEmptyString, false);
        EnableNodeButtons(false);
        title->Hide();
        // Marks no node as shown, so that the next OnNodeListClicked for this port does not return
        // early as a repeated click.
        m_shownNodes[port] = 0;
    }
    // Passes on the number the event carries. The book is asked for its page only now, because
    // SelectPanel may have changed it.
    SettleAfterTreeSelect(event.GetInt(), book->GetCurrentPage());
}

// ---- Change handlers; the page items give them their work ----

void SensorConfigNoviceDialog::TrackControlChange(const wxCommandEvent& event)
{
    // Id 0: the dialog's own call, which only adjusts the page.
    if (event.GetId() != 0 && !m_initializing) {
        UpdateModifiedConfig(false);
    }
}

// Unlike TrackControlChange it does not look at the event's id, because the table binds it to real
// controls only.
void SensorConfigNoviceDialog::OnConfigChanged(wxCommandEvent&)
{
    if (!m_initializing) {
        UpdateModifiedConfig(false);
    }
}

// Serves the rate box and the slots box, since the check concerns both. UseGlobalConfig also calls
// it with an empty event, and then nothing is tracked and only the check runs.
void SensorConfigNoviceDialog::OnChangeSamplingRate(wxCommandEvent& event)
{
    TrackControlChange(event);
    CheckChangedSamplingRate();
}

// Goes through the tree instead of switching the panel directly. The text must equal the item's,
// which is also the string FillPage compares with.
void SensorConfigNoviceDialog::OnShowVyraUserPower(wxCommandEvent&) { SelectInTree("Sensor Excitation"); }
