// The tooltips of the novice sensor settings dialog: set at construction for
// what exists, and for a page's controls once the page has been created.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/tooltip.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/SensorSettingsNoviceFixture.h"

namespace studio::test {
namespace {

// Checks the tooltips the dialog's windows carry after construction, after single pages are
// created through SelectPanel, and after a long list of pages has been selected. A single control
// is looked up by its full window name with FindWindow, while CollectTooltips walks the window
// tree into a map keyed by the name without kPrefix. Both read the text through TooltipOf, so a
// missing window and a missing tooltip both show up as an empty string. MakeDialog has to succeed
// before anything touches `dialog`, which comes from the fixture.
const char* const kPrefix = "sensor_settings_novice_";

std::string TooltipOf(wxWindow* window)
{
    return window != nullptr && window->GetToolTip() != nullptr ? window->GetToolTip()->GetTip().ToStdString() : "";
}

// Every window below `parent` named as a control of this dialog, with its tooltip.
void CollectTooltips(wxWindow* parent, std::map<std::string, std::string>& tooltips)
{
    // Matching and non-matching windows are both descended into, since a named control may sit
    // below a panel with some other name.
    for (wxWindow* child : parent->GetChildren()) {
        const std::string name = child->GetName().ToStdString();
        // rfind with start position 0 can match only at the front, which makes it a starts-with
        // test. Windows without a tooltip are left out, so the map's size counts named controls
        // that have one.
        if (name.rfind(kPrefix, 0) == 0 && child->GetToolTip() != nullptr) {
            // "sensor_settings_novice_tree" is stored under "tree". Two windows of the same name
            // would share one entry.
            tooltips[name.substr(std::string(kPrefix).size())] = TooltipOf(child);
        }
        CollectTooltips(child, tooltips);
    }
}

struct TooltipCase {
    const char* page;  // the tree item whose page must exist first, or none
    const char* control;
    const char* text;
};

// The rows run in order on one dialog, so a page created by one row is still there for the later
// ones.
const TooltipCase kTooltips[] = {
    {nullptr, "tree", "Select an item to show its configuration."},
    {nullptr, "restore_all", "Restore all configurations of the checked nodes to their factory-default settings."},
    {nullptr, "gyro_range", "Select the range of the gyroscope (the maximum rotational speed measurable)."},
    {nullptr, "temperature_sampling_rate", "The actual sampling rate of the temperature sensor."},
    {"Unknown Single 1", "unknown_enable_sampling", "Enable or disable the sensor."},
    {nullptr, "accel_rate", "Select the internal sampling rate of the accelerometer."},
    {"Input 1", "analog_adc_enable_sampling", "Enable or disabled the ADC input(s)."},
    {"Input 1", "analog_adc_sampling_rate", "The sampling channel used by the ADC input(s)."},
    {"GNSS", "gps_enable_sog", "Include the Speed over Ground in the GNSS sample."},
    {nullptr, "compass_offset_Z",
     "The offset for the Z-axis (this value is added to the (scaled) measurement on the sensor)."},
    {nullptr, "status_interval", "The interval of Status samples (between 1 and 60 seconds)."},
    {"RTC", "rtc_log", "Include RTC timestamps when logging to flash."},
    {"IEPE Voltage", "iepe_voltage",
     "The maximum voltage the modulated signals can reach (the same for all inputs)."},
    {"Barometer", "pressure_scaling_X",
     "The scale factor for the X-axis (the measurement on the sensor is multiplied with this value)."},
};

TEST_F(SensorSettingsNovice, TooltipsAfterConstructionAndAfterEachPageIsCreated)
{
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_EQ(TooltipOf(dialog->GetNodeList()),
              "Select a node to show its configurations options.\nCheck the nodes that should receive the "
              "configuration.");
    for (const TooltipCase& entry : kTooltips) {
        const wxString name = wxString(kPrefix) + entry.control;
        if (entry.page != nullptr) {
            // Control and page must be missing together or present together, so the check also
            // holds for the second "Input 1" row, where the page may already exist.
            EXPECT_EQ(dialog->FindWindow(name) == nullptr, dialog->GetPanelPages().count(dialog->PanelName(entry.page)) == 0)
                << entry.control;
            dialog->SelectPanel(entry.page, "", true);
        }
        EXPECT_EQ(TooltipOf(dialog->FindWindow(name)), entry.text) << entry.control;
    }
}

TEST_F(SensorSettingsNovice, TheGnssPageGetsItsTooltipsWhenCreated)
{
    // Set before MakeDialog so that it is in force while the dialog is constructed.
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_EQ(TooltipOf(dialog->FindWindow("sensor_settings_novice_tree")),
              "Select an item to show its configuration.");
    // Finding nothing here shows that the tooltip read after SelectPanel came with the creation of
    // the page.
    EXPECT_EQ(dialog->FindWindow("sensor_settings_novice_gps_enable_sog"), nullptr);
    dialog->SelectPanel("GNSS", "", false);
    EXPECT_EQ(TooltipOf(dialog->FindWindow("sensor_settings_novice_gps_enable_sog")),
              "Include the Speed over Ground in the GNSS sample.");
}

TEST_F(SensorSettingsNovice, WithEveryPageEveryNamedControlHasItsTooltipOnce)
{
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeDialog(), nullptr);
    for (const char* page : {"", "Global", "Accelerometer", "Compass", "Gyroscope", "Barometer", "Temperature",
                             "GNSS", "Status", "Input 1", "IMA", "RTC", "Sampling Channels", "vyraDAQ",
                             "Sensor Excitation", "Unknown Triple 1"}) {
        dialog->SelectPanel(page, "", true);
    }
    // Sixteen names are selected but 17 pages are expected, so this is not one page per name. The
    // tooltip total below depends on it, hence the ASSERT.
    ASSERT_EQ(dialog->GetPanelPages().size(), 17u);
    std::map<std::string, std::string> tooltips;
    CollectTooltips(dialog, tooltips);
    // 140 named controls, less the Y and Z scale and offset boxes that the
    // pressure, temperature and analog pages do not have.
    EXPECT_EQ(tooltips.size(), 140u - 3u * 4u);
    for (const char* page : {"accel_", "compass_", "gyro_", "analog_adc_", "pressure_", "temperature_"}) {
        EXPECT_EQ(tooltips[std::string(page) + "adjust_offset"], "Enable to adjust the offset(s).") << page;
    }
    // count is used because operator[] would insert an empty entry for a missing name, and the
    // whole map is compared with a second collection below.
    for (const char* absent : {"pressure_scaling_Y", "temperature_offset_Z", "analog_adc_scaling_Z"}) {
        EXPECT_EQ(tooltips.count(absent), 0u) << absent;
    }
    EXPECT_EQ(tooltips["global_slots"], "Select the number of nodes to support in the network (gateway only).");
    EXPECT_EQ(tooltips["gps_enable_ehve"], "Include the Estimated Horizontal Velocity Error in the GNSS sample.");
    EXPECT_EQ(tooltips["pressure_range"], "Select the range of the barometer (the maximum pressure measurable).");

    // A second pass over finished pages must neither add nor change a tooltip; comparing the maps
    // covers both names and texts.
    dialog->InitializeTooltips();
    std::map<std::string, std::string> again;
    CollectTooltips(dialog, again);
    EXPECT_EQ(again, tooltips);
    EXPECT_EQ(TooltipOf(dialog->GetNodeList()).empty(), false);
}

}  // namespace
}  // namespace studio::test
