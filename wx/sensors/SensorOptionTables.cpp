// Wide literals: the strings are made before main, when no narrow-text
// conversion of the toolkit may be ready yet.
#include "wx/sensors/SensorOptionTables.h"

namespace sensor_options {

// The header repeats each array's size, so a table that grows or shrinks must be changed in both
// files or it does not compile. Including the header also gives these constants external linkage,
// which const objects at namespace scope lack by default.
const wxString default_transmit_types[3] = {L"Wireless", L"USB", L"Wireless & USB"};
// Position plus one is the bit set, with radio 1, USB 2 and Bluetooth 4: "Bluetooth, Radio" stands
// at position 4, and 4 + 1 = 5 = 4 + 1. Reordering would select other transmit types.
const wxString z3d_transmit_types[7] = {
    L"Radio", L"USB", L"Radio, USB", L"Bluetooth", L"Bluetooth, Radio", L"Bluetooth, USB", L"Bluetooth, Radio, USB"
};
const wxString rask_sampling_rates[6] = {L"10000", L"8000", L"6000", L"4000", L"2000", L"1000"};
// Positions are not shared between node families: "100" is position 3 here but 1 in the next
// table.
const wxString zmini_sampling_rates[4] = {L"1000", L"500", L"200", L"100"};
const wxString z3d_sampling_rates[3] = {L"200", L"100", L"50"};
const wxString lps27hh_mode[1] = {L"Normal"};
const wxString lps27hh_range[1] = {L"260 - 1260"};
// "Wake-On-Motion" is position 2 here and 3 in the accelerometer tables with a "Self-Test" entry,
// so a mode's position cannot be carried from one chip to another.
const wxString lps25h_mode[4] = {L"Normal", L"Low-Power", L"Wake-On-Motion", L"Auto-Zero"};
const wxString lps25h_range[1] = {L"260 - 1260"};
const wxString itg3200_range[1] = {L"2000"};
const wxString lis3mdl_mode[2] = {L"Normal", L"Self-Test"};
const wxString lis3mdl_gain[4] = {L"4", L"8", L"12", L"16"};
const wxString ak8963_mode[2] = {L"Normal", L"Self-Test"};
const wxString ak8963_gain[1] = {L"49"};
const wxString hmc5883l_rate[7] = {L"0.75", L"1.5", L"3.0", L"7.5", L"15", L"30", L"75"};
const wxString hmc5883l_gain[8] = {L"0.88", L"1.3", L"1.9", L"2.5", L"4.0", L"4.7", L"5.6", L"8.1"};
// Same length as the table for hmc5883l, but other rates: position 4 is "10" here and "15" there.
const wxString hmc5843_rate[7] = {L"0.5", L"1.0", L"2.0", L"5.0", L"10", L"20", L"50"};
const wxString hmc5843_gain[8] = {L"0.7", L"1.0", L"1.5", L"2.0", L"3.2", L"3.8", L"4.5", L"6.5"};
const wxString lsm6dsv320x_ahg_mode[4] = {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
// The last step is not a doubling, so a range cannot be computed from its position.
const wxString lsm6dsv320x_ahg_range[5] = {L"32", L"64", L"128", L"256", L"320"};
const wxString h3lis331dl_ahg_mode[3] = {L"Normal", L"Low-Power", L"Wake-On-Motion"};
const wxString h3lis331dl_ahg_range[3] = {L"100", L"200", L"400"};
const wxString icm45686_t_range[1] = {L"-40 - 85"};
const wxString icm45686_g_mode[2] = {L"Normal", L"Self-Test"};
const wxString icm45686_g_range[5] = {L"250", L"500", L"1000", L"2000", L"4000"};
const wxString icm45686_a_mode[4] = {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
const wxString icm45686_a_range[5] = {L"2", L"4", L"8", L"16", L"32"};
const wxString lsm6dsv320x_t_range[1] = {L"-40 - 85"};
const wxString lsm6dsv320x_g_mode[2] = {L"Normal", L"Self-Test"};
const wxString lsm6dsv320x_g_range[5] = {L"250", L"500", L"1000", L"2000", L"4000"};
const wxString lsm6dsv320x_a_mode[4] = {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
const wxString lsm6dsv320x_a_range[4] = {L"2", L"4", L"8", L"16"};
const wxString lsm6dsr_t_range[1] = {L"-40 - 85"};
const wxString lsm6dsr_g_mode[2] = {L"Normal", L"Self-Test"};
// Starts one step lower than the lsm6dsv320x table: "250" is position 1 here, 0 there.
const wxString lsm6dsr_g_range[6] = {L"125", L"250", L"500", L"1000", L"2000", L"4000"};
const wxString lsm6dsr_a_mode[4] = {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
const wxString lsm6dsr_a_range[4] = {L"2", L"4", L"8", L"16"};
const wxString icm42605_t_range[1] = {L"-40 - 85"};
const wxString icm42605_g_mode[2] = {L"Normal", L"Self-Test"};
// Each entry doubles the one before: position 3 is 15.625 * 8 = 125.
const wxString icm42605_g_range[8] = {L"15.625", L"31.25", L"62.5", L"125", L"250", L"500", L"1000", L"2000"};
const wxString icm42605_a_mode[4] = {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
const wxString icm42605_a_range[4] = {L"2", L"4", L"8", L"16"};
const wxString mpu9250_t_range[1] = {L"-40 - 85"};
const wxString mpu9250_g_mode[3] = {L"Normal", L"Self-Test", L"Temp. Comp."};
const wxString mpu9250_g_range[4] = {L"250", L"500", L"1000", L"2000"};
const wxString mpu9250_a_mode[4] = {L"Normal", L"Low-Power", L"Self-Test", L"Wake-On-Motion"};
const wxString mpu9250_a_range[4] = {L"2", L"4", L"8", L"16"};
// Entries come in pairs, the plain rate at an even position and the "(LP)" one after it: "50 (LP)"
// is 2 * 4 + 1 = 9. "Reserved" holds position 16 so that the entries after it keep their codes.
const wxString lis3dh_rate[20] = {
    L"0", L"0 (LP)", L"1", L"1 (LP)", L"10", L"10 (LP)", L"25", L"25 (LP)", L"50", L"50 (LP)", L"100", L"100 (LP)",
    L"200", L"200 (LP)", L"400", L"400 (LP)", L"Reserved", L"1600 (LP)", L"1250", L"5000 (LP)"
};
const wxString lis3dh_range[4] = {L"2", L"4", L"8", L"16"};
// Each rate is four times the one before.
const wxString lis3lv02_rate[4] = {L"40", L"160", L"640", L"2560"};
const wxString lis3lv02_range[2] = {L"2", L"6"};

}  // namespace sensor_options
