// The tooltips of the novice sensor settings dialog. Pages are loaded when
// first shown, so the table is applied again after every page load; a
// control that does not exist yet is skipped.
#include <utility>
#include <vector>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

// Put in front of every name once, at the end of MakeTooltips, so the rows themselves are written
// without it. A row that already had it would carry it twice.
const wxString kPrefix = "sensor_settings_novice_";

using Tooltips = std::vector<std::pair<wxString, wxString>>;

// The sensor pages' common controls: "enable_sampling", "transmit", "log",
// "sampling_rate" and, with a quantity, "range".
void AddSensorPage(Tooltips& table, const wxString& page, const wxString& sensor, const wxString& quantity)
{
    // The page argument has to end in its underscore, since the parts are joined as they are:
    // "gyro_" gives "gyro_enable_sampling", which the prefix turns into
    // "sensor_settings_novice_gyro_enable_sampling".
    table.emplace_back(page + "enable_sampling", "Enable or disable the " + sensor + ".");
    table.emplace_back(page + "transmit", "Include data of the " + sensor + " when transmitting data.");
    table.emplace_back(page + "log", "Include data of the " + sensor + " when logging to flash.");
    table.emplace_back(page + "sampling_rate", "The actual sampling rate of the " + sensor + ".");
    // An empty quantity leaves out the range row, whose sentence would otherwise have a gap. For
    // the gyroscope it reads "Select the range of the gyroscope (the maximum rotational speed
    // measurable)."
    if (!quantity.empty()) {
        table.emplace_back(page + "range",
                           "Select the range of the " + sensor + " (the maximum " + quantity + " measurable).");
    }
}

// Rows come from three sources: literal lists for controls with their own wording, AddSensorPage
// for the sentences sensor pages share, and loops for families of names. They all go into one
// vector so that a single pass can add the prefix. That pass has to stay last, because a row
// appended after it would keep its short name.
Tooltips MakeTooltips()
{
    Tooltips table{
        {"tree", "Select an item to show its configuration."},
        {"apply", "Apply the configuration to the checked nodes in the node-list."},
        {"close", "Close this window, ignore any modifications."},
        {"request", "Request the selected configuration of the selected node."},
        {"request_all", "Request all configurations of all nodes."},
        {"restore", "Restore the selected configuration of the selected node to its factory-default settings."},
        {"restore_all", "Restore all configurations of the checked nodes to their factory-default settings."},
        {"store_all", "Store all configurations of the checked nodes permanently on the node."},
        {"global_enable_transmit", "Enable transmitting data wirelessly or via USB."},
        {"global_sampling_rate", "The sampling rate of the sensors (some sensors can have a lower maximum rate)."},
        {"global_trigger_source", "Select how to sample the data."},
        {"global_transmit_type", "Select how to transmit the sample data."},
        {"global_radio_channel", "Select the radio channel to use."},
        {"global_slots", "Select the number of nodes to support in the network (gateway only)."},
        {"global_radio_disable", "Disable the radio."},
    };
    AddSensorPage(table, "accel_", "accelerometer", "acceleration");
    // Controls that only one page has are added singly beside the helper's rows, which cover just
    // the five common ones.
    table.emplace_back("accel_rate", "Select the internal sampling rate of the accelerometer.");
    AddSensorPage(table, "compass_", "compass", "magnetic field strength");
    AddSensorPage(table, "gyro_", "gyroscope", "rotational speed");
    table.emplace_back("gyro_temp_comp", "Enable temperature compensation.");
    AddSensorPage(table, "pressure_", "barometer", "pressure");
    AddSensorPage(table, "temperature_", "temperature sensor", "temperature");
    // These pages are spelled out because their wording departs from the helper's sentences: the
    // IMA log row says "Include IMA calculations" where AddSensorPage would write "Include data of
    // the".
    const Tooltips rest{
        {"analog_adc_enable_sampling", "Enable or disabled the ADC input(s)."},
        {"analog_adc_transmit", "Include data of the ADC input(s) when transmitting data."},
        {"analog_adc_log", "Include data of the ADC input(s) when logging to flash."},
        {"analog_adc_sampling_rate", "The sampling channel used by the ADC input(s)."},
        {"analog_adc_input_mode", "Select the input mode for the ADC input(s)."},
        {"iepe_enabled", "Enable or disable the IEPE voltage."},
        {"iepe_voltage", "The maximum voltage the modulated signals can reach (the same for all inputs)."},
        {"analog_mode", "Select which mode to use for the attached sensor."},
        {"analog_sensor_capacity", "The capacitance of the attached charge-sensor."},
        {"analog_charge_gain", "Select a desirable charge gain."},
        {"analog_corner_freq", "Select a desirable corner frequency."},
        {"analog_current_inject", "The constant current for the sensor."},
        {"analog_coupling", "Shows which type of coupling is used."},
        {"analog_gain", "The gain used to amplify the signal."},
        {"analog_lpf", "The frequency of the low-pass filter."},
        {"ima_enable_sampling", "Enable or disable IMA calculations."},
        {"ima_transmit", "Include IMA calculations when transmitting data."},
        {"ima_log", "Include IMA calculations when logging to flash."},
        {"ima_sampling_rate", "The rate of the IMA calculations."},
        {"ima_interval", "The number of seconds used for an IMA sample."},
        {"ima_values", "The number of IMA values to send per message."},
        {"rtc_enable_sampling", "Enable or disable RTC (real-time clock) sampling."},
        {"rtc_external_trigger", "Sample the RTC on an external trigger."},
        {"rtc_transmit", "Include RTC timestamps when transmitting data."},
        {"rtc_log", "Include RTC timestamps when logging to flash."},
        {"rtc_sampling_rate_type",
         "Set the RTC sampling rate to the default sampling rate or provide an interval in seconds."},
        {"rtc_sampling_rate", "The RTC sampling interval."},
        {"gps_enable_sampling", "Enable or disable GNSS sampling."},
        {"gps_transmit", "Include GNSS data when transmitting data."},
        {"gps_log", "Include GNSS data when logging to flash."},
        {"gps_sampling_rate", "The GNSS sampling rate."},
        {"gps_static_nav", "Filter out GNSS location jumps when stationary."},
    };
    table.insert(table.end(), rest.begin(), rest.end());
    // Each pair holds the end of a control name and the phrase for its sentence: "sog" becomes
    // "gps_enable_sog" with the text "Include the Speed over Ground in the GNSS sample."
    const std::pair<const char*, const char*> gnssFields[] = {
        {"utc", "UTC date and time"},
        {"latlon", "Latitude and Longitude"},
        {"alt_elps", "Altitude from Ellipsoid"},
        {"alt_msl", "Altitude from Mean Sea Level"},
        {"sog", "Speed over Ground"},
        {"cog", "Course over Ground"},
        {"svif", "Number of used Satellites"},
        {"hdop", "Horizontal Dilution of Position"},
        {"ehpe", "Estimated Horizontal Position Error"},
        {"evpe", "Estimated Vertical Position Error"},
        {"ete", "Estimated Time Error"},
        {"ehve", "Estimated Horizontal Velocity Error"},
    };
    for (const auto& [field, text] : gnssFields) {
        // The wxString wrappers are needed: field and text are plain character pointers, and +
        // cannot join two of those.
        table.emplace_back(wxString("gps_enable_") + field, wxString("Include the ") + text + " in the GNSS sample.");
    }
    table.emplace_back("status_enable", "Enable or disable Status sampling (battery, temperature, power).");
    table.emplace_back("status_interval", "The interval of Status samples (between 1 and 60 seconds).");
    // With no quantity this page gets four rows and no range row.
    AddSensorPage(table, "unknown_", "sensor", "");
    // The scale and offset controls, the same on every page that has them.
    const Tooltips scaleOffset{
        {"adjust_scaling", "Enable to adjust the scale(s)."},
        {"adjust_offset", "Enable to adjust the offset(s)."},
        {"scaling_X", "The scale factor for the X-axis (the measurement on the sensor is multiplied with this value)."},
        {"offset_X", "The offset for the X-axis (this value is added to the (scaled) measurement on the sensor)."},
        {"scaling_Y", "The scale factor for the Y-axis (the measurement on the sensor is multiplied with this value)."},
        {"offset_Y", "The offset for the Y-axis (this value is added to the (scaled) measurement on the sensor)."},
        {"scaling_Z", "The scale factor for the Z-axis (the measurement on the sensor is multiplied with this value)."},
        {"offset_Z", "The offset for the Z-axis (this value is added to the (scaled) measurement on the sensor)."},
    };
    // Six pages times eight controls give 48 rows, and each page gets the X, Y and Z rows
    // whichever axes it shows. A new page with these controls needs only its prefix in this list.
    for (const char* page : {"accel_", "compass_", "gyro_", "analog_adc_", "pressure_", "temperature_"}) {
        for (const auto& [control, text] : scaleOffset) {
            table.emplace_back(page + control, text);
        }
    }
    // The loop must take each entry by reference; on a copy the prefix would be lost.
    for (auto& entry : table) {
        entry.first = kPrefix + entry.first;
    }
    return table;
}

}  // namespace

void SensorConfigNoviceDialog::InitializeTooltips()
{
    // Built on the first call and kept for the rest of the run, so the calls after later page
    // loads only walk the finished table.
    static const Tooltips tooltips = MakeTooltips();
    // The node list is reached through its member pointer and not by name, so it needs its own
    // null check.
    if (m_nodeList != nullptr) {
        m_nodeList->SetToolTip(
            "Select a node to show its configurations options.\nCheck the nodes that should receive the configuration.");
    }
    for (const auto& [name, text] : tooltips) {
        SetTooltip(name, text);
    }
    Refresh(true);
}
