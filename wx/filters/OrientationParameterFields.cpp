/*
 * Holds the fixed tables that drive the orientation parameter dialog, so that its controls, rules
 * and tooltips are data and not code. Each text or check row ties a control name to a lambda that
 * returns a reference into the record it is given, which lets one row serve both for showing a
 * value and for taking it back. The dialog hands the field, box and button tables to ParameterForm
 * and TippedButtons, and walks the groups itself on Apply and on a defaults button. Controls are
 * found by these names, so a name must agree with the dialog's resource.
 */
#include "wx/filters/OrientationParameterFields.h"

namespace {

using OrientationRecord = tavorin::OrientationSettings;

}  // namespace

// clang-format off
const std::vector<TextParameter<OrientationRecord>>& OrientationTextFields()
{
    // A row added here is looked up, shown, checked and bound to the text event without further
    // code, because the form and the dialog loop over the table. The reverse also holds: one name
    // without a control makes the form incomplete, and then no field of the dialog is loaded or
    // applied. The rule decides the edge values. A text of 0 passes for orientation_vqf_mag_tau
    // (AtLeastZero) but fails for orientation_kalman_acc_noise (AboveZero), and -1 passes for
    // orientation_vqf_mag_dist_current_tau while -0.5 does not.
    static const std::vector<TextParameter<OrientationRecord>> fields{
        // Madgwick
        {"orientation_madgwick_gainbeta", ParameterRule::UnitInterval,
         "The influence of the accelerometer (higher) versus gyroscope (lower) (0 <= value <= 1).",
         [](OrientationRecord& r) -> double& { return r.madgwickSettings.gainBeta; }},
        // Valenti
        {"orientation_valenti_accel_gain", ParameterRule::UnitInterval,
         "The influence of the accelerometer (higher) versus gyroscope (lower) (0 <= value <= 1).",
         [](OrientationRecord& r) -> double& { return r.valentiSettings.accelGain; }},
        {"orientation_valenti_compass_gain", ParameterRule::UnitInterval,
         "The influence of the compass (higher) versus gyroscope (lower) (0 <= value <= 1).",
         [](OrientationRecord& r) -> double& { return r.valentiSettings.compassGain; }},
        // Kalman
        {"orientation_kalman_acc_noise", ParameterRule::AboveZero, "Accelerometer noise.",
         [](OrientationRecord& r) -> double& { return r.kalmanSettings.accNoise; }},
        {"orientation_kalman_comp_noise", ParameterRule::AboveZero, "Compass noise.",
         [](OrientationRecord& r) -> double& { return r.kalmanSettings.compNoise; }},
        {"orientation_kalman_gyro_noise", ParameterRule::AboveZero, "Gyroscope noise",
         [](OrientationRecord& r) -> double& { return r.kalmanSettings.gyroNoise; }},
        {"orientation_kalman_gyro_bias_noise", ParameterRule::AboveZero, "Gyroscope bias noise.",
         [](OrientationRecord& r) -> double& { return r.kalmanSettings.gyroBiasNoise; }},
        {"orientation_kalman_acc_mag", ParameterRule::AboveZero,
         "Accelerometer magnitude threshold for igoring accelerometer data.",
         [](OrientationRecord& r) -> double& { return r.kalmanSettings.accMagnitudeThreshold; }},
        // VQF
        {"orientation_vqf_acc_tau", ParameterRule::AtLeastZero,
         "Time constant for accelerometer low-pass filtering in seconds.",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.tauAcc; }},
        {"orientation_vqf_mag_tau", ParameterRule::AtLeastZero, "Time constant for magnetometer update in seconds.",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.tauMag; }},
        {"orientation_vqf_mag_dist_current_tau", ParameterRule::AboveZeroOrMinusOne,
         "Time constant for current norm/dip value in magnetic disturbance detection (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magCurrentTau; }},
        {"orientation_vqf_mag_dist_ref_tau", ParameterRule::AnyNumber,
         "Time constant for the adjustment of the magnetic field reference (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magRefTau; }},
        {"orientation_vqf_mag_dist_norm_thr", ParameterRule::UnitInterval,
         "Relative threshold for the magnetic field strength for magnetic disturbance detection.",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magNormTh; }},
        {"orientation_vqf_mag_dist_dip_thr", ParameterRule::AtLeastZero,
         "Threshold for the magnetic field dip angle for magnetic disturbance detection (in degrees).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magDipTh; }},
        {"orientation_vqf_mag_dist_new_time", ParameterRule::AtLeastZero,
         "Duration after which to accept a different homogeneous magnetic field (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magNewTime; }},
        {"orientation_vqf_mag_dist_first_time", ParameterRule::AtLeastZero,
         "Duration after which to accept a homogeneous magnetic field for the first time (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magNewFirstTime; }},
        {"orientation_vqf_mag_dist_min_gyro", ParameterRule::AtLeastZero,
         "Minimum angular velocity needed in order to count time for new magnetic field acceptance (in °/s).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magNewMinGyr; }},
        {"orientation_vqf_mag_dist_undisturbed_time", ParameterRule::AtLeastZero,
         "Minimum duration within thresholds after which to regard the field as undisturbed again (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magMinUndisturbedTime; }},
        {"orientation_vqf_mag_dist_rejection_time", ParameterRule::AtLeastZero,
         "Maximum duration of full magnetic disturbance rejection (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magMaxRejectionTime; }},
        {"orientation_vqf_mag_dist_rejection_factor", ParameterRule::AboveZero,
         "Factor by which to slow the heading correction during long disturbed phases.",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.magRejectionFactor; }},
        {"orientation_vqf_rest_bias_time_thr", ParameterRule::AtLeastZero,
         "Time threshold for rest detection (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.restMinTh; }},
        {"orientation_vqf_rest_bias_filter_tau", ParameterRule::AtLeastZero,
         "Time constant for the low-pass filter used in rest detection (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.restFilterTau; }},
        {"orientation_vqf_rest_bias_gyro_thr", ParameterRule::AtLeastZero,
         "Angular velocity threshold for rest detection (in °/s).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.restThGyr; }},
        {"orientation_vqf_rest_bias_accel_thr", ParameterRule::AtLeastZero,
         "Acceleration threshold for rest detection (in m/s²).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.restThAcc; }},
        {"orientation_vqf_motion_bias_init_sigma", ParameterRule::AboveZero,
         "Standard deviation of the initial bias estimation uncertainty (in degrees per second).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.biasSigmaInit; }},
        {"orientation_vqf_motion_bias_forget_time", ParameterRule::AboveZero,
         "Time in which the bias estimation uncertainty increases from 0 °/s to 0.1 °/s (in seconds).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.biasForgettingTime; }},
        {"orientation_vqf_motion_bias_clip", ParameterRule::AboveZero,
         "Maximum expected gyroscope bias (in degrees per second).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.biasClip; }},
        {"orientation_vqf_motion_bias_motion_sigma", ParameterRule::AboveZero,
         "Standard deviation of the converged bias estimation uncertainty during motion (in degrees per second).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.biasSigmaMotion; }},
        {"orientation_vqf_motion_bias_vertical_forget_factor", ParameterRule::AboveZero,
         "Forgetting factor for unobservable bias in vertical direction during motion.",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.biasVerticalForgettingFactor; }},
        {"orientation_vqf_motion_bias_rest_sigma", ParameterRule::AboveZero,
         "Standard deviation of the converged bias estimation uncertainty during rest (in degrees per second).",
         [](OrientationRecord& r) -> double& { return r.vqfSettings.biasSigmaRest; }},
        // Gyroscope bias
        {"orientation_bias_alpha", ParameterRule::UnitInterval,
         "Factor to configure how fast the gyroscope bias is updated (0 <= value <= 1).",
         [](OrientationRecord& r) -> double& { return r.biasSettings.biasAlpha; }},
        {"orientation_bias_gyro", ParameterRule::AboveZero,
         "The gyroscope value (minus bias) has to be below this threshold for steady-state.",
         [](OrientationRecord& r) -> double& { return r.biasSettings.gyroThreshold; }},
        {"orientation_bias_gyro_delta", ParameterRule::AboveZero,
         "The difference with the previous gyroscope value should be less than the threshold for steady-state.",
         [](OrientationRecord& r) -> double& { return r.biasSettings.gyroDeltaThreshold; }},
        {"orientation_bias_accel", ParameterRule::AboveZero,
         "The accelerometer magnitude minus the average magnitude has to be below the threshold for steady-state.",
         [](OrientationRecord& r) -> double& { return r.biasSettings.accelThreshold; }},
        {"orientation_bias_fixed_x", ParameterRule::AnyNumber, "Fixed gyroscope X-axis bias.",
         [](OrientationRecord& r) -> double& { return r.biasSettings.gxFixedBias; }},
        {"orientation_bias_fixed_y", ParameterRule::AnyNumber, "Fixed gyroscope Y-axis bias.",
         [](OrientationRecord& r) -> double& { return r.biasSettings.gyFixedBias; }},
        {"orientation_bias_fixed_z", ParameterRule::AnyNumber, "Fixed gyroscope Z-axis bias.",
         [](OrientationRecord& r) -> double& { return r.biasSettings.gzFixedBias; }},
    };
    // The static table lives until the program ends, so the reference stays good for the dialog's
    // loops. ParameterForm keeps its own copy of the rows, in the same order, and pairs each with
    // its control by index.
    return fields;
}

// The on/off fields. They carry no rule because either state of a box is acceptable, so a box can
// never hold back Apply. The dialog binds no event to them either: a changed box is simply picked
// up by the next read of the form, and reaches the stored settings only when that read belongs to
// an Apply.
const std::vector<CheckParameter<OrientationRecord>>& OrientationCheckBoxes()
{
    // Each box sets its own field and nothing else. A cleared box does not excuse the texts that
    // go with it: with orientation_bias_fixed_enable off, the three fixed bias texts must still
    // hold finite numbers, since the form checks every text whatever the boxes say. Boxes are
    // likewise independent of each other, so orientation_bias_enable and
    // orientation_bias_fixed_enable can both be on in one record.
    static const std::vector<CheckParameter<OrientationRecord>> boxes{
        {"orientation_valenti_adaptive_gain",
         "Enable automatic accelerometer gain adjustment. The accelerometer gain is reduced when there is high "
         "acceleration.",
         [](OrientationRecord& r) -> bool& { return r.valentiSettings.enableAdaptiveGain; }},
        {"orientation_kalman_adjust_rate",
         "Adjust the noise parameters to the sampling rate (provided values for 200Hz).",
         [](OrientationRecord& r) -> bool& { return r.kalmanSettings.adjustToSamplingRate; }},
        {"orientation_vqf_mag_dist_enable",
         "Enables magnetic disturbance detection and magnetic disturbance rejection.",
         [](OrientationRecord& r) -> bool& { return r.vqfSettings.magDistRejectionEnabled; }},
        {"orientation_vqf_rest_bias_enable", "Enables rest detection and gyroscope bias estimation during rest phases.",
         [](OrientationRecord& r) -> bool& { return r.vqfSettings.restBiasEstEnabled; }},
        {"orientation_vqf_motion_bias_enable", "Enables gyroscope bias estimation during motion phases.",
         [](OrientationRecord& r) -> bool& { return r.vqfSettings.motionBiasEstEnabled; }},
        {"orientation_bias_enable", "Enable gyroscope bias estimation when a node is in rest (steady-state).",
         [](OrientationRecord& r) -> bool& { return r.biasSettings.enableBiasEstimation; }},
        {"orientation_bias_fixed_enable", "Use fixed bias values.",
         [](OrientationRecord& r) -> bool& { return r.biasSettings.useFixedBias; }},
    };
    // Built during the first call and the same object at every later one, so callers may loop over
    // it directly without taking a copy.
    return boxes;
}

// The buttons that get a tooltip. This table does not make a button work: the dialog binds Apply
// and Close by name and the defaults buttons from OrientationGroups. One button missing from the
// resource costs the whole dialog its tooltips, those of the text fields included, because they
// are set only when both the form and this set are complete.
const std::vector<TippedButton>& OrientationButtons()
{
    // The five defaults names appear again in OrientationGroups. A renamed button has to change in
    // both tables and in the resource: here for its tooltip, there for its click.
    static const std::vector<TippedButton> buttons{
        {"orientation_button_apply", "Apply the parameters."},
        {"orientation_button_close", "Close the window and discard any changes."},
        {"orientation_madgwick_defaults", "Load the default Madgwick parameters."},
        {"orientation_valenti_defaults", "Load the default Valenti parameters."},
        {"orientation_kalman_defaults", "Load the default Kalman parameters."},
        {"orientation_vqf_defaults", "Load the default VQF parameters."},
        {"orientation_bias_defaults", "Load the default bias parameters."},
    };
    // The row order matters only inside TippedButtons, which pairs row and control by index. No
    // caller relies on a button's position.
    return buttons;
}

// Splits the record into the five parts that the pages edit. Apply uses every copy to move the
// parts from the edited record into the stored one, and a defaults button uses all but its own to
// fill a fresh record from the stored one. Whatever no group covers is never moved, so a new part
// of the record needs a row here before Apply can store it.
const std::vector<OrientationGroup>& OrientationGroups()
{
    // Each lambda assigns a whole part, including fields of it that have no control. The target
    // comes first. On Apply both records can be written to, so swapped arguments would still
    // compile, and would overwrite the user's input with the old values.
    static const std::vector<OrientationGroup> groups{
        {"orientation_madgwick_defaults",
         [](OrientationRecord& to, const OrientationRecord& from) { to.madgwickSettings = from.madgwickSettings; }},
        {"orientation_valenti_defaults",
         [](OrientationRecord& to, const OrientationRecord& from) { to.valentiSettings = from.valentiSettings; }},
        {"orientation_kalman_defaults",
         [](OrientationRecord& to, const OrientationRecord& from) { to.kalmanSettings = from.kalmanSettings; }},
        {"orientation_vqf_defaults",
         [](OrientationRecord& to, const OrientationRecord& from) { to.vqfSettings = from.vqfSettings; }},
        {"orientation_bias_defaults",
         [](OrientationRecord& to, const OrientationRecord& from) { to.biasSettings = from.biasSettings; }},
    };
    // A row's position is not used to find its group. The defaults handler compares the id of the
    // pressed button with the name in each row.
    return groups;
}
// clang-format on
