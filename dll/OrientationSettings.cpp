/*
 * Turns the orientation settings records into text and back, and describes their keys as program
 * options. One table per record pairs each key with a member, a default and a help text, and the
 * reading constructor, ToString and GetOptionDescription of that record all go through this same
 * table, so the keys they use cannot drift apart. OrientationSettings sits on top: its table nests
 * the other five records, each under a key of its own. The tables are built on first use and
 * shared from then on.
 */
#include "dll/OrientationSettings.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

// The rows name members by pointer, so a form holds no record's values and one form serves every
// instance of its record type.
template <class Record>
using Form = settings::Form<Record>;

// The form is a function-local static: it is built on the first call, under the language's
// guarantee that concurrent first calls build it once, and the returned reference stays valid
// afterwards. This also lets a settings object with static storage in another source file be read
// from text during start-up, whatever the initialisation order. The other form functions follow
// the same pattern.
const Form<MadgwickAlgorithmSettings>& madgwickForm()
{
    using S = MadgwickAlgorithmSettings;
    // The record name and the keys are part of the stored text, so renaming one changes which
    // existing texts can be read. The default repeats the member initialiser in the header (0.1 in
    // both places); change the two together, or a text without the key and a default-constructed
    // record will disagree.
    static const Form<S> form{"MadgwickAlgorithmSettings", {
        text::Double("gainBeta", &S::gainBeta, 0.1,
                     "Adjust the influence of the gyroscope (higher) versus accelerometer (lower) (0 <= value <= 1)."),
    }, settings::kConnectionErrorLevel};
    return form;
}

// With the defaults, adaptive gain is on, and by its help text accelGain then has no use: changing
// 0.0005 alone has no effect until enableAdaptiveGain is switched off as well. The record itself
// keeps both values independently.
const Form<ValentiAlgorithmSettings>& valentiForm()
{
    using S = ValentiAlgorithmSettings;
    static const Form<S> form{"ValentiAlgorithmSettings", {
        text::Double("accelGain", &S::accelGain, 0.0005,
                     "Influence of accelerometer, used when adaptive gain is disabled (0 <= value <= 1)."),
        text::Double("compassGain", &S::compassGain, 0.001, "Influence of compass (0 <= value <= 1)."),
        text::Flag("enableAdaptiveGain", &S::enableAdaptiveGain, true,
                   "Enable automatic accelerometer gain adjustment."),
    }, settings::kConnectionErrorLevel};
    return form;
}

// The noise values are stated for 200 Hz. They are stored as given whatever adjustToSamplingRate
// says; the adjustment is left to the code that uses the record, so a text written from it still
// shows the 200 Hz figures.
const Form<KalmanAlgorithmSettings>& kalmanForm()
{
    using S = KalmanAlgorithmSettings;
    static const Form<S> form{"KalmanAlgorithmSettings", {
        text::Double("accNoise", &S::accNoise, 0.07, "Accelerometer noise."),
        text::Double("compNoise", &S::compNoise, 0.0205, "Compass noise."),
        text::Double("gyroNoise", &S::gyroNoise, 0.0038, "Gyroscope noise."),
        text::Double("gyroBiasNoise", &S::gyroBiasNoise, 0.0038, "Gyroscope bias noise."),
        text::Flag("adjustToSamplingRate", &S::adjustToSamplingRate, true,
                   "Adjust the noise level to the sampling rate. Noise values apply to 200Hz."),
        text::Double("accMagnitudeThreshold", &S::accMagnitudeThreshold, 20.0,
                     "Ignore accelerometer above this magnitude threshold."),
    }, settings::kConnectionErrorLevel};
    return form;
}

// The rows follow the member order of the header, which makes the two lists easy to compare.
const Form<VQFAlgorithmSettings>& vqfForm()
{
    using S = VQFAlgorithmSettings;
    // Nearly all members are doubles, so a key paired with the wrong member pointer, say
    // biasSigmaRest with &S::biasSigmaMotion, still compiles and would set the wrong parameter.
    // Check key, pointer and default together when adding a row. Units vary between rows (seconds,
    // degrees, degrees per second, m/s²) and are given only in the help texts.
    static const Form<S> form{"VQFAlgorithmSettings", {
        text::Double("tauAcc", &S::tauAcc, 3.0, "Time constant for accelerometer low-pass filtering in seconds."),
        text::Double("tauMag", &S::tauMag, 9.0, "Time constant for magnetometer update in seconds."),
        text::Flag("motionBiasEstEnabled", &S::motionBiasEstEnabled, true,
                   "Enables gyroscope bias estimation during motion phases."),
        text::Flag("restBiasEstEnabled", &S::restBiasEstEnabled, true,
                   "Enables rest detection and gyroscope bias estimation during rest phases."),
        text::Flag("magDistRejectionEnabled", &S::magDistRejectionEnabled, true,
                   "Enables magnetic disturbance detection and magnetic disturbance rejection."),
        text::Double("biasSigmaInit", &S::biasSigmaInit, 0.5,
                     "Standard deviation of the initial bias estimation uncertainty (in degrees per second)."),
        text::Double("biasForgettingTime", &S::biasForgettingTime, 100.0,
                     "Time in which the bias estimation uncertainty increases from 0 °/s to 0.1 °/s "
                     "(in seconds)."),
        text::Double("biasClip", &S::biasClip, 2.0, "Maximum expected gyroscope bias (in degrees per second)."),
        text::Double("biasSigmaMotion", &S::biasSigmaMotion, 0.1,
                     "Standard deviation of the converged bias estimation uncertainty during motion "
                     "(in degrees per second)."),
        text::Double("biasVerticalForgettingFactor", &S::biasVerticalForgettingFactor, 0.0001,
                     "Forgetting factor for unobservable bias in vertical direction during motion."),
        text::Double("biasSigmaRest", &S::biasSigmaRest, 0.03,
                     "Standard deviation of the converged bias estimation uncertainty during rest "
                     "(in degrees per second)."),
        text::Double("restMinTh", &S::restMinTh, 1.5, "Time threshold for rest detection (in seconds)."),
        text::Double("restFilterTau", &S::restFilterTau, 0.5,
                     "Time constant for the low-pass filter used in rest detection (in seconds)."),
        text::Double("restThGyr", &S::restThGyr, 2.0, "Angular velocity threshold for rest detection (in °/s)."),
        text::Double("restThAcc", &S::restThAcc, 0.5, "Acceleration threshold for rest detection (in m/s²)."),
        text::Double("magCurrentTau", &S::magCurrentTau, 0.05,
                     "Time constant for current norm/dip value in magnetic disturbance detection (in seconds)."),
        text::Double("magRefTau", &S::magRefTau, 20.0,
                     "Time constant for the adjustment of the magnetic field reference (in seconds)."),
        text::Double("magNormTh", &S::magNormTh, 0.1,
                     "Relative threshold for the magnetic field strength for magnetic disturbance detection."),
        text::Double("magDipTh", &S::magDipTh, 10.0,
                     "Threshold for the magnetic field dip angle for magnetic disturbance detection (in degrees)."),
        text::Double("magNewTime", &S::magNewTime, 20.0,
                     "Duration after which to accept a different homogeneous magnetic field (in seconds)."),
        text::Double("magNewFirstTime", &S::magNewFirstTime, 5.0,
                     "Duration after which to accept a homogeneous magnetic field for the first time (in seconds)."),
        text::Double("magNewMinGyr", &S::magNewMinGyr, 20.0,
                     "Minimum angular velocity needed in order to count time for new magnetic field acceptance "
                     "(in °/s)."),
        text::Double("magMinUndisturbedTime", &S::magMinUndisturbedTime, 0.5,
                     "Minimum duration within thresholds after which to regard the field as undisturbed again "
                     "(in seconds)."),
        text::Double("magMaxRejectionTime", &S::magMaxRejectionTime, 60.0,
                     "Maximum duration of full magnetic disturbance rejection (in seconds)."),
        text::Double("magRejectionFactor", &S::magRejectionFactor, 2.0,
                     "Factor by which to slow the heading correction during long disturbed phases."),
    }, settings::kConnectionErrorLevel};
    return form;
}

// The two flags are separate values, and no row ties one to the other. The three fixed biases
// default to 0, so setting useFixedBias alone asks for a fixed bias of zero about each axis.
const Form<BiasEstimationSettings>& biasForm()
{
    using S = BiasEstimationSettings;
    static const Form<S> form{"BiasEstimationSettings", {
        text::Flag("enableBiasEstimation", &S::enableBiasEstimation, true, "Enable gyroscope bias estimation."),
        text::Double("biasAlpha", &S::biasAlpha, 0.01, "Set how fast bias is updated (0 <= value <= 1)."),
        text::Double("gyroThreshold", &S::gyroThreshold, 0.015, "Gyroscope absolute threshold (from bias)."),
        text::Double("gyroDeltaThreshold", &S::gyroDeltaThreshold, 0.015,
                     "Gyroscope relative threshold (from previous value)."),
        text::Double("accelThreshold", &S::accelThreshold, 0.015, "Accelerometer absolute threshold (from zero)."),
        text::Flag("useFixedBias", &S::useFixedBias, false, "Use fixed gyroscope bias."),
        text::Double("gxFixedBias", &S::gxFixedBias, 0.0, "Fixed gyroscope X bias (deg/s)."),
        text::Double("gyFixedBias", &S::gyFixedBias, 0.0, "Fixed gyroscope Y bias (deg/s)."),
        text::Double("gzFixedBias", &S::gzFixedBias, 0.0, "Fixed gyroscope Z bias (deg/s)."),
    }, settings::kConnectionErrorLevel};
    return form;
}

// All five nested records are listed whatever the algorithm is. With algorithm 3 the VQF record is
// the one in use, yet the tuning of the other filters is still carried along and survives a later
// switch back.
const Form<OrientationSettings>& orientationForm()
{
    using S = OrientationSettings;
    // A filter parameter is not a key at this level: gainBeta belongs inside the text given for
    // madgwickSettings. The nested records hold only plain numbers and flags, so the nesting ends
    // after one level.
    static const Form<S> form{"OrientationSettings", {
        text::Unsigned("algorithm", &S::algorithm, 1,
                       "Orientation algorithm (0=Madgwick, 1=Valenti, 2=Kalman, 3=VQF)"),
        text::Flag("useCompass", &S::useCompass, false, "Use data from the compass for orientation calculation."),
        text::Flag("resetInRest", &S::resetInRest, false, "Reset the orientation when the node stops rotating."),
        text::Double("initialYaw", &S::initialYaw, 0.0, "The initial yaw angle, irrelevant when compass is used."),
        settings::Nested("madgwickSettings", &S::madgwickSettings),
        settings::Nested("valentiSettings", &S::valentiSettings),
        settings::Nested("kalmanSettings", &S::kalmanSettings),
        settings::Nested("vqfSettings", &S::vqfSettings),
        settings::Nested("biasSettings", &S::biasSettings),
    }, settings::kConnectionErrorLevel};
    return form;
}

}  // namespace

// The member initialisers of the header run before the body, so Read starts from a fully defaulted
// record. If it throws, the constructor does not complete and the caller gets no half-read object.
// The same holds for the other reading constructors.
MadgwickAlgorithmSettings::MadgwickAlgorithmSettings(const std::wstring& text)
{
    madgwickForm().Read(text, *this, TAVORIN_HERE);
}
std::wstring MadgwickAlgorithmSettings::ToString() const { return madgwickForm().Write(*this); }
// Static, because the description comes from the table alone and needs no record.
boost::program_options::options_description MadgwickAlgorithmSettings::GetOptionDescription()
{
    return madgwickForm().Describe();
}

ValentiAlgorithmSettings::ValentiAlgorithmSettings(const std::wstring& text)
{
    valentiForm().Read(text, *this, TAVORIN_HERE);
}
std::wstring ValentiAlgorithmSettings::ToString() const { return valentiForm().Write(*this); }
boost::program_options::options_description ValentiAlgorithmSettings::GetOptionDescription()
{
    return valentiForm().Describe();
}

KalmanAlgorithmSettings::KalmanAlgorithmSettings(const std::wstring& text)
{
    kalmanForm().Read(text, *this, TAVORIN_HERE);
}
std::wstring KalmanAlgorithmSettings::ToString() const { return kalmanForm().Write(*this); }
boost::program_options::options_description KalmanAlgorithmSettings::GetOptionDescription()
{
    return kalmanForm().Describe();
}

VQFAlgorithmSettings::VQFAlgorithmSettings(const std::wstring& text) { vqfForm().Read(text, *this, TAVORIN_HERE); }
std::wstring VQFAlgorithmSettings::ToString() const { return vqfForm().Write(*this); }
boost::program_options::options_description VQFAlgorithmSettings::GetOptionDescription()
{
    return vqfForm().Describe();
}

BiasEstimationSettings::BiasEstimationSettings(const std::wstring& text)
{
    biasForm().Read(text, *this, TAVORIN_HERE);
}
std::wstring BiasEstimationSettings::ToString() const { return biasForm().Write(*this); }
boost::program_options::options_description BiasEstimationSettings::GetOptionDescription()
{
    return biasForm().Describe();
}

// The nested records are already default-constructed when Read begins, and are then filled through
// their own keys.
OrientationSettings::OrientationSettings(const std::wstring& text)
{
    orientationForm().Read(text, *this, TAVORIN_HERE);
}
// Uses the table that the constructor reads with, so a key added there is covered in both
// directions without a change here.
std::wstring OrientationSettings::ToString() const { return orientationForm().Write(*this); }
boost::program_options::options_description OrientationSettings::GetOptionDescription()
{
    return orientationForm().Describe();
}

}  // namespace tavorin
