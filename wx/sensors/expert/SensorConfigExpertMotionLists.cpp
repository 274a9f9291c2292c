// The expert dialog's motion pages get ready for a record: the controls of
// the fixed-length records or of the three-axis descriptors shown, and the
// range, rate and mode lists of the record's chip filled from the option
// tables the novice dialog shares.
#include <iterator>

#include <wx/choice.h>
#include <wx/xrc/xmlres.h>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "dll/DebugLog.h"
#include "wx/sensors/SensorOptionTables.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

// These ids have to agree with cases 3 and 1 of TripleAxisListsOf, since LoadTripleAxisType
// decides by them which chip-specific controls stay visible.
constexpr unsigned kListsHighGH3LIS331DL = 3;
constexpr unsigned kListsGyroMPU9250 = 1;

// A view of an option table that stays where it is defined; nothing is copied or freed here. The
// default, null with count 0, stands for a chip without options and leaves a list empty.
struct MotionListTable {
    const wxString* entries = nullptr;
    std::size_t count = 0;
};

// The length comes from the array's type, so a table that gains an entry needs no change here; a
// plain pointer would not compile.
template <std::size_t N>
MotionListTable MotionList(const wxString (&entries)[N])
{
    return {entries, N};
}

struct TripleAxisLists {
    MotionListTable range;
    MotionListTable mode;
};

// By sensor id; an id without a chip has empty tables.
TripleAxisLists TripleAxisListsOf(unsigned sensorID)
{
    using namespace sensor_options;
    // Id 4 has no case and gets two empty tables, just like 15 and above. The magnetometers, ids 2
    // and 7, pass their gain table as the range, so the gain is chosen in the range list.
    switch (sensorID) {
    case 0:
        return {MotionList(mpu9250_a_range), MotionList(mpu9250_a_mode)};
    case 1:
        return {MotionList(mpu9250_g_range), MotionList(mpu9250_g_mode)};
    case 2:
        return {MotionList(ak8963_gain), MotionList(ak8963_mode)};
    case 3:
        return {MotionList(h3lis331dl_ahg_range), MotionList(h3lis331dl_ahg_mode)};
    case 5:
        return {MotionList(icm42605_a_range), MotionList(icm42605_a_mode)};
    case 6:
        return {MotionList(icm42605_g_range), MotionList(icm42605_g_mode)};
    case 7:
        return {MotionList(lis3mdl_gain), MotionList(lis3mdl_mode)};
    case 8:
        return {MotionList(lsm6dsr_a_range), MotionList(lsm6dsr_a_mode)};
    case 9:
        return {MotionList(lsm6dsr_g_range), MotionList(lsm6dsr_g_mode)};
    case 10:
        return {MotionList(lsm6dsv320x_a_range), MotionList(lsm6dsv320x_a_mode)};
    case 11:
        return {MotionList(lsm6dsv320x_g_range), MotionList(lsm6dsv320x_g_mode)};
    case 12:
        return {MotionList(lsm6dsv320x_ahg_range), MotionList(lsm6dsv320x_ahg_mode)};
    case 13:
        return {MotionList(icm45686_a_range), MotionList(icm45686_a_mode)};
    case 14:
        return {MotionList(icm45686_g_range), MotionList(icm45686_g_mode)};
    default:
        return {};
    }
}

// One control of the three pages and the family it belongs to.
struct MotionFamilyControl {
    const char* name;
    // True for a control of the fixed-length records, false for one of the descriptors.
    // LoadLegacyType hides the control when this differs from the form it is asked for.
    bool legacy;
};

// Page by page, in the order they are switched.
const MotionFamilyControl kMotionFamilyControls[] = {
    {"sensor_settings_accel_rate", true},
    {"sensor_settings_accel_rate_text", true},
    {"sensor_settings_accel_mode", false},
    {"sensor_settings_accel_mode_text", false},
    {"sensor_settings_accel_axes_X", false},
    {"sensor_settings_accel_axes_Y", false},
    {"sensor_settings_accel_axes_Z", false},
    {"sensor_settings_accel_axes_text", false},
    {"sensor_settings_accel_hpf", false},
    {"sensor_settings_accel_hpf_text", false},
    {"sensor_settings_accel_hpf_freq", false},
    {"sensor_settings_accel_hpf_freq_text", false},
    {"sensor_settings_accel_force_calibration", false},
    {"sensor_settings_compass_rate", true},
    {"sensor_settings_compass_rate_text", true},
    {"sensor_settings_compass_mode", false},
    {"sensor_settings_compass_mode_text", false},
    {"sensor_settings_compass_axes_X", false},
    {"sensor_settings_compass_axes_Y", false},
    {"sensor_settings_compass_axes_Z", false},
    {"sensor_settings_compass_axes_text", false},
    {"sensor_settings_gyro_rate", true},
    {"sensor_settings_gyro_rate_text", true},
    {"sensor_settings_gyro_filter", true},
    {"sensor_settings_gyro_filter_text", true},
    {"sensor_settings_gyro_mode", false},
    {"sensor_settings_gyro_mode_text", false},
    {"sensor_settings_gyro_axes_X", false},
    {"sensor_settings_gyro_axes_Y", false},
    {"sensor_settings_gyro_axes_Z", false},
    {"sensor_settings_gyro_axes_text", false},
    {"sensor_settings_gyro_temp_comp", false},
    {"sensor_settings_gyro_temp_comp_text", false},
};

// The high-g accelerometer's filter controls and the gyroscope's
// temperature compensation, by fixed name whatever the page.
const char* const kHighGFilterControls[] = {"sensor_settings_accel_hpf", "sensor_settings_accel_hpf_text",
                                            "sensor_settings_accel_hpf_freq", "sensor_settings_accel_hpf_freq_text",
                                            "sensor_settings_accel_force_calibration"};
const char* const kTemperatureCompensationControls[] = {"sensor_settings_gyro_temp_comp",
                                                        "sensor_settings_gyro_temp_comp_text"};

// Null both for a missing window and for one of another class. The gyroscope's rate field is a
// combo box with a typed divider, so it could not be found through here, and LoadGyroType does not
// ask for it.
wxChoice* MotionListChoice(wxWindow& dialog, const wxString& name)
{
    return dynamic_cast<wxChoice*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

void ReloadMotionList(wxChoice& choice, const MotionListTable& table)
{
    axis_fields::ReloadChoice(choice, table.entries, table.count);
}

// Entry 0 chosen; enabled exactly when it has entries.
void StartTripleAxisList(wxChoice& choice, const MotionListTable& table)
{
    // Entries are appended, so the list has to be empty beforehand. LoadTripleAxisType clears it;
    // otherwise the previous chip's entries would stay in front and shift the indices.
    for (std::size_t index = 0; index < table.count; ++index) {
        choice.Append(table.entries[index]);
    }
    if (!choice.IsEmpty()) {
        choice.SetSelection(0);
    }
    choice.Enable(!choice.IsEmpty());
}

}  // namespace

// Switches the accelerometer, compass and gyroscope pages together, whichever of them is being
// filled. With legacy true, sensor_settings_accel_rate (true) is shown and
// sensor_settings_accel_mode (false) is hidden; with legacy false it is the other way round.
void SensorConfigExpertDialog::LoadLegacyType(bool legacy)
{
    for (const MotionFamilyControl& control : kMotionFamilyControls) {
        HideControl(control.name, control.legacy != legacy);
    }
}

// Both lists are looked up first, so with a missing control nothing is switched or loaded.
// UseAccelConfig calls this before it selects the record's range and rate, because those are
// positions or texts in the lists loaded here.
void SensorConfigExpertDialog::LoadAccelType(tavorin::AccelType type)
{
    wxChoice* range = MotionListChoice(*this, "sensor_settings_accel_range");
    wxChoice* rate = MotionListChoice(*this, "sensor_settings_accel_rate");
    if (range == nullptr || rate == nullptr) {
        ReportUnavailable("LoadAccelType");
        return;
    }
    LoadLegacyType(true);
    MotionListTable ranges;
    MotionListTable rates;
    if (type == tavorin::ACCEL_TYPE_LIS3LV02) {
        ranges = MotionList(sensor_options::lis3lv02_range);
        rates = MotionList(sensor_options::lis3lv02_rate);
    } else if (type == tavorin::ACCEL_TYPE_LIS3DH) {
        ranges = MotionList(sensor_options::lis3dh_range);
        rates = MotionList(sensor_options::lis3dh_rate);
    }
    ReloadMotionList(*range, ranges);
    ReloadMotionList(*rate, rates);
}

// Works as LoadAccelType does, with the chip's gain table in the range list. The record's
// hardwareGain and hardwareRate are indices into these two lists, so reordering a table changes
// what a stored record shows.
void SensorConfigExpertDialog::LoadCompassType(tavorin::CompassType type)
{
    wxChoice* range = MotionListChoice(*this, "sensor_settings_compass_range");
    wxChoice* rate = MotionListChoice(*this, "sensor_settings_compass_rate");
    if (range == nullptr || rate == nullptr) {
        ReportUnavailable("LoadCompassType");
        return;
    }
    LoadLegacyType(true);
    MotionListTable gains;
    MotionListTable rates;
    if (type == tavorin::COMPASS_TYPE_HMC5843) {
        gains = MotionList(sensor_options::hmc5843_gain);
        rates = MotionList(sensor_options::hmc5843_rate);
    } else if (type == tavorin::COMPASS_TYPE_HMC5883L) {
        gains = MotionList(sensor_options::hmc5883l_gain);
        rates = MotionList(sensor_options::hmc5883l_rate);
    }
    ReloadMotionList(*range, gains);
    ReloadMotionList(*rate, rates);
}

// Loads the range list alone: the rate is a typed divider, and the filter list is not touched
// here, so its entries have to be there already when UseGyroConfig selects one.
void SensorConfigExpertDialog::LoadGyroType()
{
    wxChoice* range = MotionListChoice(*this, "sensor_settings_gyro_range");
    if (range == nullptr) {
        ReportUnavailable("LoadGyroType");
        return;
    }
    LoadLegacyType(true);
    ReloadMotionList(*range, MotionList(sensor_options::itg3200_range));
}

void SensorConfigExpertDialog::LoadTripleAxisType(unsigned int sensorID, const wxString& prefix)
{
    wxChoice* range = MotionListChoice(*this, prefix + "range");
    wxChoice* mode = MotionListChoice(*this, prefix + "mode");
    if (range == nullptr || mode == nullptr) {
        ReportUnavailable("LoadTripleAxisType");
        return;
    }
    // This shows the descriptor controls of the three pages, filter and temperature compensation
    // among them, so the two loops have to come after it to hide what the chip lacks. Id 3 keeps
    // the filter controls and hides the compensation, id 1 does the reverse, and id 0 hides both.
    LoadLegacyType(false);
    range->Clear();
    mode->Clear();
    for (const char* name : kHighGFilterControls) {
        HideControl(name, sensorID != kListsHighGH3LIS331DL);
    }
    for (const char* name : kTemperatureCompensationControls) {
        HideControl(name, sensorID != kListsGyroMPU9250);
    }
    const TripleAxisLists lists = TripleAxisListsOf(sensorID);
    // An unknown id is logged and not refused: both lists then end up empty and disabled.
    if (lists.range.count == 0) {
        TAVORIN_LOG(-2, L"LoadTripleAxisType: Unhandled sensorID: " << sensorID);
    }
    StartTripleAxisList(*range, lists.range);
    StartTripleAxisList(*mode, lists.mode);
}
