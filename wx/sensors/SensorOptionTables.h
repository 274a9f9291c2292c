// The display texts of the sensor settings dialogs' choice boxes, per sensor
// chip (ranges, gains, internal rates, modes) and for the global page (fixed
// sampling rates of three node families, transmit types). A page fills a
// choice with a whole table; the chosen position is the record's code (for
// `z3d_transmit_types` the transmit-type bit set minus one, for the sampling
// rates the index into the rate factors). Shared by the novice and expert
// dialogs; the entries carry no unit, the dialogs' labels do.
#pragma once

#include <wx/string.h>

namespace sensor_options {

extern const wxString default_transmit_types[3];
extern const wxString z3d_transmit_types[7];
extern const wxString rask_sampling_rates[6];
extern const wxString zmini_sampling_rates[4];
extern const wxString z3d_sampling_rates[3];
extern const wxString lps27hh_mode[1];
extern const wxString lps27hh_range[1];
extern const wxString lps25h_mode[4];
extern const wxString lps25h_range[1];
extern const wxString itg3200_range[1];
extern const wxString lis3mdl_mode[2];
extern const wxString lis3mdl_gain[4];
extern const wxString ak8963_mode[2];
extern const wxString ak8963_gain[1];
extern const wxString hmc5883l_rate[7];
extern const wxString hmc5883l_gain[8];
extern const wxString hmc5843_rate[7];
extern const wxString hmc5843_gain[8];
extern const wxString lsm6dsv320x_ahg_mode[4];
extern const wxString lsm6dsv320x_ahg_range[5];
extern const wxString h3lis331dl_ahg_mode[3];
extern const wxString h3lis331dl_ahg_range[3];
extern const wxString icm45686_t_range[1];
extern const wxString icm45686_g_mode[2];
extern const wxString icm45686_g_range[5];
extern const wxString icm45686_a_mode[4];
extern const wxString icm45686_a_range[5];
extern const wxString lsm6dsv320x_t_range[1];
extern const wxString lsm6dsv320x_g_mode[2];
extern const wxString lsm6dsv320x_g_range[5];
extern const wxString lsm6dsv320x_a_mode[4];
extern const wxString lsm6dsv320x_a_range[4];
extern const wxString lsm6dsr_t_range[1];
extern const wxString lsm6dsr_g_mode[2];
extern const wxString lsm6dsr_g_range[6];
extern const wxString lsm6dsr_a_mode[4];
extern const wxString lsm6dsr_a_range[4];
extern const wxString icm42605_t_range[1];
extern const wxString icm42605_g_mode[2];
extern const wxString icm42605_g_range[8];
extern const wxString icm42605_a_mode[4];
extern const wxString icm42605_a_range[4];
extern const wxString mpu9250_t_range[1];
extern const wxString mpu9250_g_mode[3];
extern const wxString mpu9250_g_range[4];
extern const wxString mpu9250_a_mode[4];
extern const wxString mpu9250_a_range[4];
extern const wxString lis3dh_rate[20];
extern const wxString lis3dh_range[4];
extern const wxString lis3lv02_rate[4];
extern const wxString lis3lv02_range[2];

}  // namespace sensor_options
