// The help texts of the expert sensor configuration dialog. They are set
// at construction and again after each page load, so that a page built on
// first use gets its texts too; a control that does not exist is skipped.
#include "wx/sensors/expert/SensorConfigExpertTooltips.h"

#include <iterator>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

// One help text for one control. Both members point at string literals, so the rows own nothing.
struct ExpertFixedTooltip {
    // The complete XRC name, page prefix included, unlike the suffix in a shared row.
    const char* name;
    const char* text;
};

// Texts that belong to a single control. No name here equals a page prefix joined with a shared
// suffix, so no control is given two texts. Keep that when adding a row, because the shared pairs
// are applied later and would come on top of this one.
const ExpertFixedTooltip kExpertFixedTooltips[] = {
    {"sensor_settings_tree",
     "Select an item to show its configuration."},
    {"sensor_settings_apply",
     "Apply the configuration to the checked nodes in the node-list."},
    {"sensor_settings_close",
     "Close this window, ignore any modifications."},
    {"sensor_settings_node_list_request",
     "Request the configuration of the selected sensor."},
    {"sensor_settings_node_list_request_all",
     "Request all configurations."},
    {"sensor_settings_node_list_broadcast",
     "Broadcast all (get and set) configuration messages."},
    {"sensor_settings_global_enable_sampling",
     "Enable or disable sampling globally. When enabled, sampling for specific sensors can still be "
     "disabled via their configuration."},
    {"sensor_settings_global_enable_transmit",
     "Enable or disable transmitting data globally."},
    {"sensor_settings_global_enable_zero_packets",
     "Enable transmitting of empty packets (when a node gets its turn to send a packet, but it has no data to send)."},
    {"sensor_settings_global_sampling_rate",
     "The global sampling rate of the sensor node. The sampling rate of the individual sensors is a "
     "divider of this rate."},
    {"sensor_settings_global_frame_size",
     "The number of samples transmitted at once."},
    {"sensor_settings_global_trigger_source",
     "Select what triggers sampling: the radio or the node's own timer."},
    {"sensor_settings_global_timer_source",
     "Select the clock that drives sampling."},
    {"sensor_settings_global_transmit_type",
     "Select the media over which the node transmits its data."},
    {"sensor_settings_radio_chip",
     "Select the radio chip of the node."},
    {"sensor_settings_radio_enable",
     "Enable or disable the wireless radio."},
    {"sensor_settings_radio_listen_all_slots",
     "Listen in all slots of the wireless network."},
    {"sensor_settings_radio_channel",
     "Select a radio channel."},
    {"sensor_settings_radio_gain",
     "Select the receive gain of the radio."},
    {"sensor_settings_radio_transmit_power",
     "The transmit power used by the radio (7dBm, 10dBm or 21dBm)."},
    {"sensor_settings_radio_transmit_power_dbm",
     "The power (in dBm) to use for transmitting data (-18dBm - +12dBm)."},
    {"sensor_settings_radio_nodes",
     "The maximum number of nodes to use in the wireless network (excluding the gateway)."},
    {"sensor_settings_radio_slot_freq",
     "The number of slots per second of the wireless network."},
    {"sensor_settings_radio_transmit_rate",
     "The transmission rate used by the radio (kilobit per second)."},
    {"sensor_settings_accel_rate",
     "Select the internal sampling rate of the accelerometer."},
    {"sensor_settings_accel_range",
     "Select the range of the accelerometer."},
    {"sensor_settings_accel_hpf",
     "Enable the high pass filter of the accelerometer."},
    {"sensor_settings_accel_hpf_freq",
     "Select the cut-off frequency of the high pass filter."},
    {"sensor_settings_accel_force_calibration",
     "Force a calibration of the accelerometer."},
    {"sensor_settings_compass_rate",
     "Select the internal sampling rate of the compass."},
    {"sensor_settings_compass_range",
     "Select the range of the compass."},
    {"sensor_settings_gyro_range",
     "Select the range of the gyroscope."},
    {"sensor_settings_gyro_rate",
     "Divider value to determine the internal gyroscope sampling rate. 8kHz/divider or 1kHz/divider (8kHz "
     "when the low pass filter is set to 256Hz)."},
    {"sensor_settings_gyro_filter",
     "Select the low pass filter of the gyroscope."},
    {"sensor_settings_gyro_temp_comp",
     "Enable temperature compensation of the gyroscope."},
    {"sensor_settings_pressure_range",
     "Select the range of the pressure sensor."},
    {"sensor_settings_pressure_diff",
     "Measure the absolute pressure or the difference with the previous measurement."},
    {"sensor_settings_temperature_range",
     "Select the range of the temperature sensor."},
    {"sensor_settings_analog_adc_index",
     "The index of the analog input."},
    {"sensor_settings_analog_adc_sampling_channel",
     "The sampling channel used for transmitting the data of this input."},
    {"sensor_settings_analog_adc_input_mode",
     "Select the input mode of the analog input."},
    {"sensor_settings_analog_adc_word_size",
     "The number of bits used for a measurement."},
    {"sensor_settings_analog_adc_scaling",
     "The scale factor for the measurement of this input."},
    {"sensor_settings_analog_adc_offset",
     "The offset for the measurement of this input."},
    {"sensor_settings_iepe_enabled",
     "Enable or disable the IEPE supply."},
    {"sensor_settings_iepe_voltage",
     "The maximum voltage the modulated signals can reach (the same for all inputs)."},
    {"sensor_settings_analog_mode",
     "Select the mode of the sensor board."},
    {"sensor_settings_analog_sensor_capacity",
     "The capacitance of the connected sensor."},
    {"sensor_settings_analog_charge_gain",
     "Select the charge gain of the sensor board."},
    {"sensor_settings_analog_corner_freq",
     "Select the corner frequency of the sensor board."},
    {"sensor_settings_analog_current_inject",
     "Enable current injection into the sensor."},
    {"sensor_settings_analog_coupling",
     "Select AC or DC coupling of the input."},
    {"sensor_settings_analog_gain",
     "Select the gain of the sensor board."},
    {"sensor_settings_analog_lpf",
     "Select the low pass filter of the sensor board."},
    {"sensor_settings_logging_autostart",
     "Start logging to flash when the node starts."},
    {"sensor_settings_logging_logtype",
     "Store logfile entries based on RTC-timestamps (should be set) or frame numbers."},
    {"sensor_settings_logging_framesize",
     "The number of samples stored at once."},
    {"sensor_settings_rtc_enable",
     "Enable or disable the real-time clock."},
    {"sensor_settings_rtc_external_trigger",
     "Use an external trigger for the real-time clock."},
    {"sensor_settings_rtc_transmit",
     "Enable or disable transmitting the real-time clock."},
    {"sensor_settings_rtc_logging",
     "Enable or disable on-node logging of the real-time clock."},
    {"sensor_settings_rtc_sampling_rate_type",
     "Select how the sampling rate of the real-time clock is given."},
    {"sensor_settings_rtc_sampling_rate",
     "The sampling rate used for this sensor\n(should be larger than 0, and equal to or a divisor of the "
     "global sampling rate)."},
    {"sensor_settings_rtc_sampling_channel",
     "The sampling channel used for transmitting the real-time clock."},
    {"sensor_settings_ima_interval",
     "The number of seconds used for an IMA sample."},
    {"sensor_settings_ima_values",
     "Select the values calculated for an IMA sample."},
    {"sensor_settings_ima_sampling_channel",
     "The sampling channel used for transmitting the IMA samples."},
    {"sensor_settings_ima_subscribed_channel",
     "The sampling channel to subscribe to for calculating IMA samples."},
    {"sensor_settings_corr_window_size",
     "The size of the correlation window (1 to 24)."},
    {"sensor_settings_corr_window_overlap",
     "The overlap used by the correlation window (1 to 24)."},
    {"sensor_settings_corr_history",
     "The correlation history (4 to 12)."},
    {"sensor_settings_corr_min_history",
     "The minimum correlation history (1 to [history])."},
    {"sensor_settings_adc_first_scale",
     "The scale factor for the first ADC channel (-16 to 16)."},
    {"sensor_settings_adc_second_scale",
     "The scale factor for the second ADC channel (-16 to 16)."},
    {"sensor_settings_adc_first_offset",
     "The offset for the first ADC channel (-32768 to 32767)."},
    {"sensor_settings_adc_second_offset",
     "The offset for the second ADC channel (-32768 to 32767)."},
    {"sensor_settings_adc_first_channel",
     "Select the first ADC channel."},
    {"sensor_settings_adc_second_channel",
     "Select the second ADC channel (above the first)."},
    {"sensor_settings_adc_first_gpio",
     "Use the first ADC channel as digital input."},
    {"sensor_settings_adc_second_gpio",
     "Use the second ADC channel as digital input."},
    {"sensor_settings_status_enable",
     "Enable or disable status messages."},
    {"sensor_settings_status_interval",
     "The number of seconds between subsequent status messages (1s - 60s)."},
    {"sensor_settings_status_channel",
     "The sampling channel used for transmitting the status messages."},
    {"sensor_settings_gps_enable_trickle_power",
     "Enable trickle power mode."},
    {"sensor_settings_gps_enable_push_to_fix",
     "Enable push-to-fix mode."},
    {"sensor_settings_gps_enable_static_navigation",
     "Enable static navigation (freeze position and heading when speed is below a certain threshold)."},
    {"sensor_settings_gps_enable_track_smoothing",
     "Enable track smoothing (remove 'jumps' due to inaccurate positions)."},
    {"sensor_settings_gps_enable_gps",
     "Enable GPS"},
    {"sensor_settings_gps_enable_glonass",
     "Enable GLONASS"},
    {"sensor_settings_gps_enable_galileo",
     "Enable Galileo"},
    {"sensor_settings_gps_enable_beidou",
     "Enable BeiDou"},
    {"sensor_settings_gps_on_time",
     "Number of milliseconds of a tracking period (200 - 900)."},
    {"sensor_settings_gps_off_time",
     "Number of milliseconds to sleep when unable to acquire satellites."},
    {"sensor_settings_gps_search_time",
     "Number of milliseconds to try to acquire satellites."},
    {"sensor_settings_gps_elevation_mask",
     "Minimum angle of a satellite above the horizon, in 10ths of degrees (-200 to 900)."},
    {"sensor_settings_gps_power_mask",
     "Minimum signal power of a satellite in dBHz (20 to 50 for org1410, 9 to 37 for org1510)."},
    {"sensor_settings_gps_push_to_fix_period",
     "Number of seconds in a push-to-fix cycle (10 - 7200)."},
    {"sensor_settings_gps_enable_utc",
     "Include the UTC date and time in the GNSS sample."},
    {"sensor_settings_gps_enable_latlon",
     "Include the latitude and longitude in the GNSS sample."},
    {"sensor_settings_gps_enable_alt_elps",
     "Include the altitude above the ellipsoid in the GNSS sample."},
    {"sensor_settings_gps_enable_alt_msl",
     "Include the altitude above mean sea level in the GNSS sample."},
    {"sensor_settings_gps_enable_sog",
     "Include the speed over ground in the GNSS sample."},
    {"sensor_settings_gps_enable_cog",
     "Include the course over ground in the GNSS sample."},
    {"sensor_settings_gps_enable_svif",
     "Include the satellites used in the GNSS sample."},
    {"sensor_settings_gps_enable_hdop",
     "Include the horizontal dilution of precision in the GNSS sample."},
    {"sensor_settings_gps_enable_ehpe",
     "Include the estimated horizontal position error in the GNSS sample."},
    {"sensor_settings_gps_enable_evpe",
     "Include the estimated vertical position error in the GNSS sample."},
    {"sensor_settings_gps_enable_ete",
     "Include the estimated time error in the GNSS sample."},
    {"sensor_settings_gps_enable_ehve",
     "Include the estimated horizontal velocity error in the GNSS sample."},
    {"sensor_settings_scheduler_enable",
     "Enable or disable the scheduler."},
    {"sensor_settings_scheduler_recurrence",
     "Select how often the scheduler wakes the node."},
    {"sensor_settings_scheduler_interval",
     "The interval between wakeups of the scheduler."},
    {"sensor_settings_scheduler_duration",
     "Wakeup for status-report duration (seconds)."},
    {"sensor_settings_tof_count",
     "The number of Time of Flight sensors."},
    {"sensor_settings_tof_interlacing_factor",
     "The interlacing factor of the Time of Flight sensors."},
    {"sensor_settings_tof_zones",
     "Resolution of the Time of Flight sensors"},
};

// The page prefixes of the shared sub-panels, in the order they are applied.
const char* const kExpertTooltipPrefixes[] = {
    "sensor_settings_accel_",       "sensor_settings_compass_",     "sensor_settings_gyro_",
    "sensor_settings_ima_",         "sensor_settings_adc_",         "sensor_settings_analog_adc_",
    "sensor_settings_pressure_",    "sensor_settings_temperature_", "sensor_settings_gps_",
    "sensor_settings_tof_",         "sensor_settings_unknown_",
};

// Bits of the prefixes above.
enum ExpertTooltipPage : unsigned {
    // Bit 0 stands for entry 0 of the prefix array, and so on upwards. The builder tests bit n for
    // prefix n, so the array and these bits must change together. Swapping two prefixes alone
    // would put the texts of one page on the other.
    kTipAccel = 1U << 0,
    kTipCompass = 1U << 1,
    kTipGyro = 1U << 2,
    // This page is in none of the narrower masks below, so it gets just the four texts given to
    // all pages.
    kTipIma = 1U << 3,
    // Belongs to the prefix sensor_settings_adc_, not to sensor_settings_analog_adc_, which has
    // the next bit. Both pages get six shared texts: the four common ones and the two for
    // adjusting scale and offset.
    kTipAdc = 1U << 4,
    kTipAnalogAdc = 1U << 5,
    // Gets the single-value wording for scale and offset and, unlike the temperature page, the
    // text for the operation mode.
    kTipPressure = 1U << 6,
    kTipTemperature = 1U << 7,
    // Value 256, for prefix index 8. It is taken out of the word size row again, so that this page
    // gets the instance mask and channel texts without the word size.
    kTipGps = 1U << 8,
    kTipTof = 1U << 9,
    // The highest bit in use. A further page takes bit 11, a prefix at the end of the array and a
    // wider kTipAllPages.
    kTipUnknown = 1U << 10,
};

// Bits 0 to 10 set, which is 2048 - 1 = 2047. The 11 is the number of prefixes written out by
// hand: with a twelfth prefix and the old number, the new page would miss the rows meant for all
// pages.
constexpr unsigned kTipAllPages = (1U << 11) - 1;
// The three pages with X, Y and Z controls, bits 0 to 2, value 7. The rows for switching single
// axes on go to these pages alone.
constexpr unsigned kTipMotion = kTipAccel | kTipCompass | kTipGyro;
// Pages with switches for adjusting scale and offset. The IMA, GPS and time-of-flight bits are
// left out, which gives 2047 - 8 - 256 - 512 = 1271.
constexpr unsigned kTipAdjustable =
    kTipMotion | kTipAdc | kTipAnalogAdc | kTipPressure | kTipTemperature | kTipUnknown;
// Pages whose sensor descriptor fields, such as instance mask and channel, get a text. The IMA bit
// and both ADC bits are left out, which gives 2047 - 8 - 16 - 32 = 1991.
constexpr unsigned kTipDescribed = kTipMotion | kTipPressure | kTipTemperature | kTipGps | kTipTof | kTipUnknown;
// Pages that measure one value and keep its scale and offset in the X controls. The mask, 64 + 128
// = 192, shares no bit with kTipMotion | kTipUnknown, so the two wordings for scaling_X and
// offset_X never meet on one page.
constexpr unsigned kTipSingleValue = kTipPressure | kTipTemperature;

// One help text for the same control on several pages. A row yields as many pairs as its mask has
// bits set, for example two for kTipSingleValue.
struct ExpertSharedTooltip {
    // Appended to a page prefix as it stands; the prefix already brings the underscore. A suffix
    // may appear in two rows if their masks have no bit in common, as scaling_X does.
    const char* suffix;
    // A set of ExpertTooltipPage bits, kept as a plain unsigned because combining the enumerators
    // with | yields an integer and not the enum.
    unsigned pages;
    const char* text;
};

// Within a prefix, applied in this order.
const ExpertSharedTooltip kExpertSharedTooltips[] = {
    {"enable_sampling", kTipAllPages, "Enable or disable sampling of this sensor."},
    {"enable_transmit", kTipAllPages, "Enable or disable transmitting data from this sensor."},
    {"enable_logging", kTipAllPages, "Enable or disable on-node logging for this sensor."},
    {"sampling_rate", kTipAllPages,
     "The sampling rate used for this sensor\n(should be larger than 0, and equal to or a divisor of the global "
     "sampling rate)."},
    {"adjust_scaling", kTipAdjustable, "Enable to adjust the scale(s)."},
    {"adjust_offset", kTipAdjustable, "Enable to adjust the offset(s)."},
    {"ext_instance_mask", kTipDescribed, "A bitmask to indicate which sensors are targeted."},
    {"ext_channel", kTipDescribed, "The sampling channel used for transmitting the data."},
    {"ext_word_size", kTipDescribed & ~kTipGps, "The number of bits used for a measurement."},
    {"scaling_X", kTipSingleValue,
     "The scale factor for the measurement (the measurement on the sensor is multiplied with this value)."},
    {"offset_X", kTipSingleValue,
     "The offset for the measurement (this value is added to the (scaled) measurement on the sensor)."},
    {"axes_X", kTipMotion, "Enable the X-axis."},
    {"axes_Y", kTipMotion, "Enable the Y-axis."},
    {"axes_Z", kTipMotion, "Enable the Z-axis."},
    {"scaling_X", kTipMotion | kTipUnknown,
     "The scale factor for the X-axis (the measurement on the sensor is multiplied with this value)."},
    {"scaling_Y", kTipMotion | kTipUnknown,
     "The scale factor for the Y-axis (the measurement on the sensor is multiplied with this value)."},
    {"scaling_Z", kTipMotion | kTipUnknown,
     "The scale factor for the Z-axis (the measurement on the sensor is multiplied with this value)."},
    {"offset_X", kTipMotion | kTipUnknown,
     "The offset for the X-axis (this value is added to the (scaled) measurement on the sensor)."},
    {"offset_Y", kTipMotion | kTipUnknown,
     "The offset for the Y-axis (this value is added to the (scaled) measurement on the sensor)."},
    {"offset_Z", kTipMotion | kTipUnknown,
     "The offset for the Z-axis (this value is added to the (scaled) measurement on the sensor)."},
    {"ext_value_mask", kTipMotion | kTipUnknown, "A bitmask to indicate which values are targeted (e.g. axis mask)."},
    {"mode", kTipMotion | kTipPressure, "Select the operation mode of the sensor."},
};

// Expands both tables into one flat list. The fixed rows are copied first, then each prefix is
// joined with the suffixes whose mask names its page. With the present tables the second part adds
// 128 pairs, from 4 for the IMA page to 20 for each of the three motion pages.
std::vector<expert_tooltips::Pair> MakeExpertTooltipPairs()
{
    std::vector<expert_tooltips::Pair> pairs;
    // Table order is kept, and the literals are copied into wxString, so the resulting pairs own
    // their names and texts.
    for (const ExpertFixedTooltip& row : kExpertFixedTooltips) {
        pairs.emplace_back(row.name, row.text);
    }
    // The index does double duty: it picks the prefix and it is the bit number tested below. With
    // prefixes outside and suffixes inside, all texts of one page lie next to each other in the
    // list.
    for (std::size_t page = 0; page < std::size(kExpertTooltipPrefixes); ++page) {
        for (const ExpertSharedTooltip& row : kExpertSharedTooltips) {
            // Take page 9, time of flight, whose bit is 512. The mask of ext_word_size is 1991 -
            // 256 = 1735 and contains 512, so sensor_settings_tof_ext_word_size is added. The mask
            // 192 of the first scaling_X row does not contain it, so that row is skipped. In all,
            // this page gets seven shared texts.
            if ((row.pages & (1U << page)) != 0) {
                // The prefix has to become a wxString first, because two plain char pointers
                // cannot be joined with +.
                pairs.emplace_back(wxString(kExpertTooltipPrefixes[page]) + row.suffix, row.text);
            }
        }
    }
    return pairs;
}

}  // namespace

namespace expert_tooltips {

// A const at namespace scope is normally private to its source file. The extern declaration in the
// included header gives this one external linkage, so without that include other files would fail
// to link against it.
const char* const kNodeListTooltip =
    "Select a node to show its available configurations.\nCheck the nodes that should receive the "
    "configuration.\nRight-click for more options.";

// Gives out a reference to one list shared by all callers. It stays valid for the rest of the
// program's normal run, and its contents cannot be changed through it.
const std::vector<Pair>& Pairs()
{
    // Built on the first call and kept. Later calls, such as the one after each page load, skip
    // the expansion of the tables. Being local to the function, the list also does not depend on
    // the order in which source files initialize their globals.
    static const std::vector<Pair> pairs = MakeExpertTooltipPairs();
    return pairs;
}

}  // namespace expert_tooltips

// Can be run any number of times: each run goes through the complete list again and keeps no note
// of which controls already have their text. That is what lets a page that is built later catch
// up.
void SensorConfigExpertDialog::InitializeTooltips()
{
    // The list is reached through its member pointer and not by name, so this null check takes the
    // place of the lookup and allows a call while there is no list.
    if (m_nodeList != nullptr) {
        m_nodeList->SetToolTip(expert_tooltips::kNodeListTooltip);
    }
    // The pairs hold names and no window pointers, so nothing in the list goes stale when pages
    // are created or destroyed between two runs. The control is looked up anew for each pair.
    for (const auto& [name, text] : expert_tooltips::Pairs()) {
        SetTooltip(name, text);
    }
    // Asks for one repaint after the whole loop rather than one per control. Refresh only marks
    // the window as needing it; the painting follows later from the event loop.
    Refresh();
}
