// The expert dialog's help texts: the node list's, the fixed pairs and the
// texts the sensor pages' sub-panels share, set on the pages that exist
// and, with pages built on first use, on each page when it is first loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "data/config/ADCConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"
#include "wx/sensors/expert/SensorConfigExpertTooltips.h"

namespace studio::test {
namespace {

// Compares the dialog's help texts with the table from expert_tooltips::Pairs() and with wordings
// written out here. The dialog builds its pages on first use, so the test first shows a control
// and its text appearing with its page, then loads the listed pages and calls InitializeTooltips.
// One walk over the pairs compares the controls that exist and collects the names, and the later
// checks on completeness, order and duplicates use that collection. kTipRate has to stand before
// kToldTooltips, which copies it during initialization in order of definition.
const std::string kTipRate =
    "The sampling rate used for this sensor\n(should be larger than 0, and equal to or a divisor of the global "
    "sampling rate).";

// The rows whose wording states behaviour, ranges or rules, and three of the shared texts.
const std::map<std::string, std::string> kToldTooltips = {
    {"sensor_settings_tree", "Select an item to show its configuration."},
    {"sensor_settings_apply", "Apply the configuration to the checked nodes in the node-list."},
    {"sensor_settings_close", "Close this window, ignore any modifications."},
    {"sensor_settings_node_list_request", "Request the configuration of the selected sensor."},
    {"sensor_settings_node_list_request_all", "Request all configurations."},
    {"sensor_settings_node_list_broadcast", "Broadcast all (get and set) configuration messages."},
    {"sensor_settings_global_enable_sampling",
     "Enable or disable sampling globally. When enabled, sampling for specific sensors can still be disabled via "
     "their configuration."},
    {"sensor_settings_global_enable_zero_packets",
     "Enable transmitting of empty packets (when a node gets its turn to send a packet, but it has no data to "
     "send)."},
    {"sensor_settings_global_sampling_rate",
     "The global sampling rate of the sensor node. The sampling rate of the individual sensors is a divider of this "
     "rate."},
    {"sensor_settings_global_frame_size", "The number of samples transmitted at once."},
    {"sensor_settings_radio_transmit_power", "The transmit power used by the radio (7dBm, 10dBm or 21dBm)."},
    {"sensor_settings_radio_transmit_power_dbm", "The power (in dBm) to use for transmitting data (-18dBm - +12dBm)."},
    {"sensor_settings_radio_nodes", "The maximum number of nodes to use in the wireless network (excluding the gateway)."},
    {"sensor_settings_radio_transmit_rate", "The transmission rate used by the radio (kilobit per second)."},
    {"sensor_settings_gyro_rate",
     "Divider value to determine the internal gyroscope sampling rate. 8kHz/divider or 1kHz/divider (8kHz when the "
     "low pass filter is set to 256Hz)."},
    {"sensor_settings_pressure_diff", "Measure the absolute pressure or the difference with the previous measurement."},
    {"sensor_settings_iepe_voltage", "The maximum voltage the modulated signals can reach (the same for all inputs)."},
    {"sensor_settings_logging_logtype",
     "Store logfile entries based on RTC-timestamps (should be set) or frame numbers."},
    {"sensor_settings_rtc_sampling_rate", kTipRate},
    {"sensor_settings_ima_interval", "The number of seconds used for an IMA sample."},
    {"sensor_settings_ima_subscribed_channel", "The sampling channel to subscribe to for calculating IMA samples."},
    {"sensor_settings_corr_window_size", "The size of the correlation window (1 to 24)."},
    {"sensor_settings_corr_window_overlap", "The overlap used by the correlation window (1 to 24)."},
    {"sensor_settings_corr_history", "The correlation history (4 to 12)."},
    {"sensor_settings_corr_min_history", "The minimum correlation history (1 to [history])."},
    {"sensor_settings_adc_first_gpio", "Use the first ADC channel as digital input."},
    {"sensor_settings_status_interval", "The number of seconds between subsequent status messages (1s - 60s)."},
    {"sensor_settings_gps_enable_static_navigation",
     "Enable static navigation (freeze position and heading when speed is below a certain threshold)."},
    {"sensor_settings_gps_enable_track_smoothing", "Enable track smoothing (remove 'jumps' due to inaccurate positions)."},
    {"sensor_settings_gps_on_time", "Number of milliseconds of a tracking period (200 - 900)."},
    {"sensor_settings_gps_off_time", "Number of milliseconds to sleep when unable to acquire satellites."},
    {"sensor_settings_gps_search_time", "Number of milliseconds to try to acquire satellites."},
    {"sensor_settings_gps_elevation_mask",
     "Minimum angle of a satellite above the horizon, in 10ths of degrees (-200 to 900)."},
    {"sensor_settings_gps_power_mask",
     "Minimum signal power of a satellite in dBHz (20 to 50 for org1410, 9 to 37 for org1510)."},
    {"sensor_settings_gps_push_to_fix_period", "Number of seconds in a push-to-fix cycle (10 - 7200)."},
    {"sensor_settings_scheduler_duration", "Wakeup for status-report duration (seconds)."},
    {"sensor_settings_tof_zones", "Resolution of the Time of Flight sensors"},
    {"sensor_settings_pressure_scaling_X",
     "The scale factor for the measurement (the measurement on the sensor is multiplied with this value)."},
    {"sensor_settings_accel_scaling_X",
     "The scale factor for the X-axis (the measurement on the sensor is multiplied with this value)."},
    {"sensor_settings_adc_sampling_rate", kTipRate},
};

// Controls of the pages built so far that must carry their text.
const char* const kTipPresent[] = {
    "sensor_settings_tree", "sensor_settings_apply", "sensor_settings_close", "sensor_settings_node_list_request",
    "sensor_settings_node_list_request_all", "sensor_settings_node_list_broadcast",
    "sensor_settings_global_enable_sampling", "sensor_settings_global_sampling_rate",
    "sensor_settings_global_frame_size", "sensor_settings_global_trigger_source",
    "sensor_settings_accel_enable_sampling", "sensor_settings_accel_sampling_rate",
    "sensor_settings_accel_ext_channel", "sensor_settings_accel_ext_value_mask", "sensor_settings_corr_window_size",
    "sensor_settings_corr_min_history", "sensor_settings_adc_first_channel", "sensor_settings_adc_second_offset",
    "sensor_settings_adc_adjust_scaling", "sensor_settings_adc_enable_logging", "sensor_settings_unknown_ext_word_size",
};

// Every label that turns the book to a page not built at construction.
const char* const kTipPageLabels[] = {
    "Global", "Radio", "Accelerometer", "Compass", "Gyroscope", "Analog Inputs (All)", "IEPE Voltage",
    "Flash Logging", "RTC", "IMA", "Correlation", "ADC", "Status", "Barometer", "Temperature", "Custom Channels",
    "GNSS", "vyraDAQ", "Power Management", "Scheduler", "Time of Flight", "Unknown Triple 1",
};

class SensorConfigExpertTooltips : public SensorConfigExpert {
protected:
    std::string Tip(const std::string& name) const
    {
        wxWindow* control = Control(name.c_str());
        return control != nullptr ? control->GetToolTipText().ToStdString() : "<none>";
    }
};

// The stages depend on their order: the check for absence needs the ADC page unbuilt, and the walk
// over the pairs needs the pages loaded.
TEST_F(SensorConfigExpertTooltips, EveryControlCarriesItsTextOnceItsPageIsBuilt)
{
    // Set before MakeDialog, since it decides which pages are built while the dialog is
    // constructed.
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->Show();
    EXPECT_EQ(dialog->GetNodeList()->GetToolTipText(),
              "Select a node to show its available configurations.\nCheck the nodes that should receive the "
              "configuration.\nRight-click for more options.");
    // The apply button exists before a page has been chosen, so its text must be there already.
    EXPECT_EQ(Tip("sensor_settings_apply"), kToldTooltips.at("sensor_settings_apply"));

    // Built on first use: no control and no text before the page is chosen.
    Know(5);
    dialog->OnConfigUpdate("COM1", 5, Config({Global(100), std::make_shared<tavorin::ADCConfig>()}));
    Idle();
    FocusNode(5);
    // Absence can be seen only before Select builds the page. The text found afterwards comes from
    // loading the page, as the test has not called InitializeTooltips itself yet.
    EXPECT_EQ(Tip("sensor_settings_adc_first_gpio"), "<none>");
    Select("ADC");
    EXPECT_EQ(Tip("sensor_settings_adc_first_gpio"), kToldTooltips.at("sensor_settings_adc_first_gpio"));

    // The walk below skips a pair whose control does not exist, so a label missing from this list
    // would make it compare less without failing.
    for (const char* label : kTipPageLabels) {
        dialog->SelectPanel(label, wxEmptyString, true);
    }
    const auto& pairs = expert_tooltips::Pairs();
    // The time is only printed, not asserted, so a slow machine cannot fail the test. The steady
    // clock is not moved by changes to the system time.
    const auto started = std::chrono::steady_clock::now();
    // Runs over pages that may carry their texts already, so the walk also shows that setting them
    // again leaves the right ones in place.
    dialog->InitializeTooltips();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    std::cout << "InitializeTooltips over " << dialog->GetPanelPages().size() << " pages, " << pairs.size()
              << " names: " << took.count() << " ms" << std::endl;

    // Every control that exists carries its pair's text; the rest are skipped without a word.
    std::vector<std::string> names;
    // Follows the table's order and records it in names, which the index checks further down rely
    // on.
    for (const auto& [name, text] : pairs) {
        SCOPED_TRACE(name.ToStdString());
        names.push_back(name.ToStdString());
        if (Control(names.back().c_str()) != nullptr) {
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(Tip(names.back()), text.ToStdString());
        }
        // Looked up whether or not the control exists, so the wording is checked even for a pair
        // whose page was not built.
        const auto told = kToldTooltips.find(names.back());
        if (told != kToldTooltips.end()) {
            EXPECT_EQ(text.ToStdString(), told->second);
        }
        // Holds the sensors' rate fields to one wording. "_sampling_rate" has 14 characters, and
        // the length test comes first because size() - 14 would wrap around for a shorter name.
        // For example, "sensor_settings_rtc_sampling_rate" is held to kTipRate, while the global
        // rate is left out because it has a text of its own.
        if (names.back().size() > 14 && names.back().compare(names.back().size() - 14, 14, "_sampling_rate") == 0 &&
            names.back() != "sensor_settings_global_sampling_rate") {
            EXPECT_EQ(text.ToStdString(), kTipRate);
        }
    }
    // Neither the page loads nor the direct call may log a line, not even for pairs without a
    // control.
    EXPECT_EQ(LogLines(), (std::vector<std::pair<LogLevels, std::string>>{}));
    // The walk above is not empty: these exist by now (their texts were compared there).
    for (const char* name : kTipPresent) {
        // Missing and empty are ruled out separately, since Tip reports them with different
        // strings.
        EXPECT_NE(Tip(name), "<none>") << name;
        EXPECT_NE(Tip(name), "") << name;
    }
    for (const auto& [name, text] : kToldTooltips) {
        // The opposite direction of the lookup in the walk: a wording listed here whose name had
        // gone from the table would not be noticed there.
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }

    // The fixed pairs first in their order, then the shared texts prefix by prefix.
    ASSERT_GT(names.size(), 116u);
    EXPECT_EQ(names[0], "sensor_settings_tree");
    EXPECT_EQ(names[115], "sensor_settings_tof_zones");
    EXPECT_EQ(names[116], "sensor_settings_accel_enable_sampling");
    EXPECT_EQ(names.back(), "sensor_settings_unknown_ext_value_mask");
    // Sorting a copy brings equal names together and leaves the table's order in names untouched.
    // adjacent_find reaching end() then means that no name occurs twice; the walk alone would
    // accept a repeated pair with the same text.
    std::vector<std::string> unique = names;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::adjacent_find(unique.begin(), unique.end()), unique.end());
    for (const std::string& name : names) {
        // Combinations of prefix and shared text that the table must not contain. Searching
        // backwards from position 0 matches only at the start, so "sensor_settings_tof_offset_X"
        // would be caught, while the same ending under another prefix is allowed.
        const bool excluded = name == "sensor_settings_gps_ext_word_size" ||
                              name.rfind("sensor_settings_ima_ext_", 0) == 0 ||
                              name.rfind("sensor_settings_tof_scaling_", 0) == 0 ||
                              name.rfind("sensor_settings_tof_offset_", 0) == 0 ||
                              name.rfind("sensor_settings_tof_adjust_", 0) == 0;
        EXPECT_FALSE(excluded) << name;
    }
}

}  // namespace
}  // namespace studio::test
