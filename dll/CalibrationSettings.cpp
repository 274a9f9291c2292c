/*
 * Turns the calibration options into text and back through one table of keys, members, defaults
 * and help texts. Reading, writing and the option description share that table, which is built on
 * first use, so a new option needs a member, a table line and a constructor parameter.
 */
#include "dll/CalibrationSettings.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

// Each default repeats the member's initializer in the header, for instance 0.4905 for
// compassTarget. Change the two together, or the header states a value that reading a text without
// the key does not give.
const settings::Form<CalibrationSettings>& calibrationForm()
{
    using S = CalibrationSettings;
    // The zero-offset flags are written as 1 or 0, as settings files already
    // hold them.
    static const settings::Form<S> form{"CalibrationSettings", {
        text::Text("logfile", &S::logfile, L"", "log filename (e.g. logfile.csv or logfile.tvlog)"),
        text::Unsigned("maxBurst", &S::maxBurst, 100, "max number of samples to reading from log file in sequence"),
        text::Flag("accelFilter", &S::accelFilter, true, "enable acceleration filtering"),
        text::Flag("compassFilter", &S::compassFilter, false, "enable compass filtering"),
        text::Flag("gyroFilter", &S::gyroFilter, true, "enable gyroscope filtering"),
        text::Double("accelThresh", &S::accelThresh, 2.0, "variance threshold for filtering acceleration"),
        text::Double("compassThresh", &S::compassThresh, 0.1, "variance threshold for filtering compass"),
        text::Double("gyroThresh", &S::gyroThresh, 50.0, "variance threshold for filtering gyroscope"),
        text::Double("accelTarget", &S::accelTarget, 9.80665, "target for acceleration"),
        text::Double("compassTarget", &S::compassTarget, 0.4905, "target for compass"),
        text::Double("gyroTarget", &S::gyroTarget, 360.0, "target for gyroscope"),
        settings::NumericFlag("accelZeroOffset", &S::accelZeroOffset, true,
                              "enable zero-offset from acceleration data"),
        settings::NumericFlag("compassZeroOffset", &S::compassZeroOffset, true, "enable zero-offset from compass data"),
        settings::NumericFlag("gyroZeroOffset", &S::gyroZeroOffset, true, "enable zero-offset from gyroscope data"),
    }, settings::kServiceErrorLevel};
    return form;
}

}  // namespace

// Takes the values as given, without a range check. From the filters on, the parameters come in
// groups of three in the order acceleration, compass, gyroscope. Numbers and flags convert into
// each other silently, so a swapped pair compiles: with accelTarget and compassTarget exchanged,
// acceleration would be fitted to 0.4905 instead of 9.80665.
CalibrationSettings::CalibrationSettings(const std::wstring& logfile, std::uint32_t maxBurst, bool accelFilter,
                                         bool compassFilter, bool gyroFilter, double accelThresh,
                                         double compassThresh, double gyroThresh, double accelTarget,
                                         double compassTarget, double gyroTarget, bool accelZeroOffset,
                                         bool compassZeroOffset, bool gyroZeroOffset)
    : logfile(logfile), maxBurst(maxBurst), accelFilter(accelFilter), compassFilter(compassFilter),
      gyroFilter(gyroFilter), accelThresh(accelThresh), compassThresh(compassThresh), gyroThresh(gyroThresh),
      accelTarget(accelTarget), compassTarget(compassTarget), gyroTarget(gyroTarget),
      accelZeroOffset(accelZeroOffset), compassZeroOffset(compassZeroOffset), gyroZeroOffset(gyroZeroOffset)
{
}

// The members already hold the header's initializers when the form starts to fill them, because
// the body runs after member initialization.
CalibrationSettings::CalibrationSettings(const std::wstring& text) { calibrationForm().Read(text, *this, TAVORIN_HERE); }

std::wstring CalibrationSettings::ToString() const { return calibrationForm().Write(*this); }

boost::program_options::options_description CalibrationSettings::GetOptionDescription() { return calibrationForm().Describe(); }

}  // namespace tavorin
