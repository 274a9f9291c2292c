// The expert dialog's page book: one panel per kind of tree item, loaded
// from the resources on first use, bound once, and turned to by the tree.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertRules.h"

namespace {

using Dialog = SensorConfigExpertDialog;

// The kind of a control decides which event BindPage listens for; EventOf holds the mapping.
enum class Control { Text, CheckBox, Choice, Button, RadioButton };

// One row ties a control to a dialog method. The page name is compared with the name passed to
// BindPage, and the control name is turned into its numeric identifier only at binding time, so a
// misspelt name compiles but its handler does not run.
struct PageBinding {
    const char* page;
    const char* control;
    Control kind;
    // All handlers share this signature, so an event with another argument type cannot be a row
    // here and needs its own Bind call, as the channel list has in BindPage.
    void (Dialog::*handler)(wxCommandEvent&);
};

// The page handlers, bound on the dialog by XRC identifier when their page
// is loaded. The pages' own items add their rows.
const PageBinding kPageBindings[] = {
    {"GlobalPanel", "sensor_settings_global_sampling_rate", Control::Text, &Dialog::OnChangeSamplingRate},
    {"AccelPanel", "sensor_settings_accel_adjust_scaling", Control::CheckBox, &Dialog::OnCheckScale},
    {"AccelPanel", "sensor_settings_accel_adjust_offset", Control::CheckBox, &Dialog::OnCheckOffset},
    {"AccelPanel", "sensor_settings_accel_mode", Control::Choice, &Dialog::OnSensorMode},
    {"CompassPanel", "sensor_settings_compass_adjust_scaling", Control::CheckBox, &Dialog::OnCheckScale},
    {"CompassPanel", "sensor_settings_compass_adjust_offset", Control::CheckBox, &Dialog::OnCheckOffset},
    {"GyroPanel", "sensor_settings_gyro_adjust_scaling", Control::CheckBox, &Dialog::OnCheckScale},
    {"GyroPanel", "sensor_settings_gyro_adjust_offset", Control::CheckBox, &Dialog::OnCheckOffset},
    {"PressurePanel", "sensor_settings_pressure_adjust_scaling", Control::CheckBox, &Dialog::OnCheckScale},
    {"PressurePanel", "sensor_settings_pressure_adjust_offset", Control::CheckBox, &Dialog::OnCheckOffset},
    {"PressurePanel", "sensor_settings_pressure_mode", Control::Choice, &Dialog::OnSensorMode},
    {"TemperaturePanel", "sensor_settings_temperature_adjust_scaling", Control::CheckBox, &Dialog::OnCheckScale},
    {"TemperaturePanel", "sensor_settings_temperature_adjust_offset", Control::CheckBox, &Dialog::OnCheckOffset},
    {"ADCPanel", "sensor_settings_adc_adjust_scaling", Control::CheckBox, &Dialog::OnCheckADCScale},
    {"ADCPanel", "sensor_settings_adc_adjust_offset", Control::CheckBox, &Dialog::OnCheckADCOffset},
    {"ADCPanel", "sensor_settings_adc_first_channel", Control::Choice, &Dialog::OnChoiceADCChannel},
    {"ADCPanel", "sensor_settings_adc_second_channel", Control::Choice, &Dialog::OnChoiceADCChannel},
    {"CustomPanel", "sensor_settings_custom_remove", Control::Button, &Dialog::OnCustomChannelRemoveAll},
    {"CustomPanel", "sensor_settings_custom_datatype", Control::Choice, &Dialog::OnCustomChannelDataType},
    {"CustomPanel", "sensor_settings_custom_configtype", Control::Choice, &Dialog::OnCustomChannelDataType},
    {"IEPEPanel", "sensor_settings_iepe_enabled", Control::CheckBox, &Dialog::OnCheckIEPEEnable},
    {"AnalogPanel", "sensor_settings_analog_mode", Control::Choice, &Dialog::OnChoiceAnalogMode},
    {"AnalogPanel", "sensor_settings_analog_sensor_capacity", Control::Text, &Dialog::OnChangeSensorCapacity},
    {"AnalogPanel", "sensor_settings_analog_charge_gain", Control::Choice, &Dialog::OnChangeSensorChargegain},
    {"AnalogPanel", "sensor_settings_analog_coupling", Control::Choice, &Dialog::OnChangeSensorCoupling},
    {"AnalogPanel", "sensor_settings_analog_adc_adjust_scaling", Control::CheckBox, &Dialog::OnCheckADC2Scale},
    {"AnalogPanel", "sensor_settings_analog_adc_adjust_offset", Control::CheckBox, &Dialog::OnCheckADC2Offset},
    {"PowerManagementPanel", "sensor_settings_power_radio_config", Control::RadioButton, &Dialog::OnConfigType},
    {"PowerManagementPanel", "sensor_settings_power_radio_capab", Control::RadioButton, &Dialog::OnConfigType},
    {"VyraDAQPanel", "sensor_settings_vyra_adjust_scaling", Control::CheckBox, &Dialog::OnCheckScale},
    {"VyraDAQPanel", "sensor_settings_vyra_adjust_offset", Control::CheckBox, &Dialog::OnCheckOffset},
    {"VyraDAQPanel", "sensor_settings_vyra_channel_user_gpio_mode", Control::Choice, &Dialog::OnVyraUserGPIOMode},
    {"VyraDAQPanel", "sensor_settings_vyra_radio_config", Control::RadioButton, &Dialog::OnConfigType},
    {"VyraDAQPanel", "sensor_settings_vyra_radio_capab", Control::RadioButton, &Dialog::OnConfigType},
    {"VyraDAQPanel", "m_radioButton11250", Control::RadioButton, &Dialog::OnVyraUserCalibrationCommandType},
    {"VyraDAQPanel", "m_radioButton11256", Control::RadioButton, &Dialog::OnVyraUserCalibrationCommandType},
    {"VyraDAQPanel", "m_radioButton11251", Control::RadioButton, &Dialog::OnVyraUserCalibrationCommandType},
    {"VyraDAQPanel", "m_radioButton11252", Control::RadioButton, &Dialog::OnVyraUserCalibrationCommandType},
    {"VyraDAQPanel", "m_radioButton11253", Control::RadioButton, &Dialog::OnVyraUserCalibrationCommandType},
    {"VyraDAQPanel", "m_button11267", Control::Button, &Dialog::OnVyraUserCalibrationCommand},
    {"VyraDAQPanel", "sensor_settings_vyra_channel_teds_start", Control::Button, &Dialog::OnVyraTEDSCommand},
    {"VyraDAQPanel", "sensor_settings_vyra_channel_teds_stop", Control::Button, &Dialog::OnVyraTEDSCommand},
    {"VyraDAQPanel", "sensor_settings_vyra_channel_teds_clear", Control::Button, &Dialog::OnVyraTEDSCommand},
};

// Gives the event type for a control kind. The switch has no default, so a compiler can warn when
// a new kind is added without a case; RadioButton leaves the switch to reach the final return,
// which gives every path a value.
wxEventTypeTag<wxCommandEvent> EventOf(Control kind)
{
    switch (kind) {
    case Control::Text:
        return wxEVT_TEXT;
    case Control::CheckBox:
        return wxEVT_CHECKBOX;
    case Control::Choice:
        return wxEVT_CHOICE;
    case Control::Button:
        return wxEVT_BUTTON;
    case Control::RadioButton:
        break;
    }
    return wxEVT_RADIOBUTTON;
}

// The analog page's sensor-board build reads the IEPE page's controls, so
// either page brings the other along.
wxString PartnerPage(const wxString& page)
{
    if (page == "AnalogPanel") {
        return "IEPEPanel";
    }
    return page == "IEPEPanel" ? "AnalogPanel" : "";
}

}  // namespace

// Finds the page for a tree item by name, loads it if m_panelPages does not know it yet, and turns
// the book to it. With preload set, the page is loaded but the book stays where it is. A name
// already known returns early, without loading or binding again.
void SensorConfigExpertDialog::SelectPanel(const wxString& label, const wxString& topLabel, bool preload)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(FindWindow(XRCID("sensor_settings_sensors")));
    if (book == nullptr) {
        ReportUnavailable("SelectPanel");
        return;
    }
    const wxString page = expert_rules::PageName(label, topLabel);
    if (const auto known = m_panelPages.find(page); known != m_panelPages.end()) {
        if (!preload && book->GetSelection() != static_cast<int>(known->second)) {
            // ChangeSelection, unlike SetSelection, sends no page-changing events, so turning the
            // page from the tree does not set off handlers of the book.
            book->ChangeSelection(known->second);
        }
        return;
    }
    if (!LoadPage(*book, page)) {
        ReportUnavailable("SelectPanel");
        // A page that cannot be loaded is replaced by the one for empty labels. The test against
        // kEmptyPanel ends the recursion when the empty page itself is what failed. A failed
        // preload only reports, since nothing was to be shown.
        if (!preload && page != expert_rules::kEmptyPanel) {
            SelectPanel(wxEmptyString, wxEmptyString, false);
        }
        return;
    }
    const wxString partner = PartnerPage(page);
    // The partner goes through LoadPage and not SelectPanel, because the two pages name each other
    // and the book must not turn to the partner. If it fails, that is reported and the requested
    // page is still shown.
    if (!partner.empty() && m_panelPages.count(partner) == 0 && !LoadPage(*book, partner)) {
        ReportUnavailable("SelectPanel");
    }
    InitializeTooltips();
    if (!preload) {
        // Relies on the page's index having been entered while it was loaded: the subscript
        // operator would silently add a missing name with index 0.
        book->ChangeSelection(m_panelPages[page]);
    }
}

// The page is added first because SetUpPage searches the window tree for its controls. SelectPanel
// calls this for names absent from m_panelPages, which keeps a page's handlers from being bound a
// second time.
bool SensorConfigExpertDialog::LoadPage(wxBookCtrlBase& book, const wxString& panel)
{
    if (AddPanelPage(book, panel) == nullptr) {
        return false;
    }
    BindPage(panel);
    SetUpPage(panel);
    return true;
}

// Handlers are bound on the dialog and not on the controls: command events travel up from a
// control through its parents to the dialog, where the identifier picks the handler. A panel
// without rows in the table binds nothing here.
void SensorConfigExpertDialog::BindPage(const wxString& panel)
{
    for (const PageBinding& row : kPageBindings) {
        if (panel == row.page) {
            Bind(EventOf(row.kind), row.handler, this, wxXmlResource::GetXRCID(row.control));
        }
    }
    if (panel == "VyraDAQPanel") {
        Bind(wxEVT_LIST_ITEM_FOCUSED, &SensorConfigExpertDialog::OnVyraListClicked, this,
             XRCID("sensor_settings_vyra_channels_list"));
    }
}

// Does the one-time preparation that two of the pages need after loading; other names pass through
// unchanged. A control that is not found is skipped.
void SensorConfigExpertDialog::SetUpPage(const wxString& panel)
{
    if (panel == "AnalogPanel") {
        if (auto* image = dynamic_cast<wxStaticBitmap*>(FindWindow(XRCID("sensor_settings_analog_image")))) {
            image->SetBitmap(TavorinStudio::GetBitmapBundle("analog", wxSize(400, 105), false));
        }
    } else if (panel == "VyraDAQPanel") {
        const wxFont fixedPitch(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
        for (const char* name : {"sensor_settings_vyra_channel_teds_errors", "sensor_settings_vyra_channel_teds_result"}) {
            if (auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(wxXmlResource::GetXRCID(name)))) {
                text->SetFont(fixedPitch);
            }
        }
        // No button has been clicked yet on a fresh page, so the handler is run once by hand. The
        // event is empty, so the handler must not count on a source object or identifier in it.
        wxCommandEvent none;
        OnVyraUserCalibrationCommandType(none);
    }
}

// Turns to the page of the selected item, sets which buttons can be used, then passes on to
// SettleAfterTreeSelect. The item comes from the tree's own selection, not from the event, which
// may carry no valid item.
void SensorConfigExpertDialog::OnTreeSelect(wxTreeEvent& event)
{
    if (m_initializing) {
        return;
    }
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_tree")));
    auto* book = dynamic_cast<wxBookCtrlBase*>(FindWindow(XRCID("sensor_settings_sensors")));
    auto* apply = dynamic_cast<wxButton*>(FindWindow(XRCID("sensor_settings_apply")));
    auto* request = dynamic_cast<wxButton*>(FindWindow(XRCID("sensor_settings_node_list_request")));
    // All four controls are checked before any state changes, so a missing one leaves the page,
    // the buttons and the held message as they were.
    if (tree == nullptr || book == nullptr || apply == nullptr || request == nullptr) {
        ReportUnavailable("OnTreeSelect");
        return;
    }
    if (event.GetItem().IsOk()) {
        // The user chose: a message a page asked to keep has served its turn.
        m_infoBarHeldByPage = false;
    }
    const wxString port = m_mainFrame->GetSerial();
    const bool replay = port.StartsWith("log:");
    if (const wxTreeItemId selected = expert_rules::SelectedItem(*tree); selected.IsOk()) {
        const wxString label = tree->GetItemText(selected);
        const wxString topLabel = expert_rules::TopLabel(*tree, selected);
        SelectPanel(label, topLabel, false);
        // On a "log:" port Apply stays enabled for the custom channels alone, by the item's own
        // label or that of its top item, while the request button is disabled for every item. On
        // other ports both are enabled.
        apply->Enable(label == "Custom Channels" || topLabel == "Custom Channels" || !replay);
        request->Enable(!replay);
        OnHideInfoBar(event);
    } else {
        SelectPanel(wxEmptyString, wxEmptyString, false);
        apply->Disable();
        request->Disable();
        // With nothing selected, the node remembered for this port is reset to 0; the entry is
        // created if the port had none.
        m_shownNodes[port] = 0;
    }
    // The current page is read only now, after SelectPanel may have turned the book, so the
    // follow-up gets the page actually showing.
    SettleAfterTreeSelect(event.GetInt(), book->GetCurrentPage());
}
