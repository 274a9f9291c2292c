// What the sensor calibration reads and fits, and what it finds for one
// sensor of one node.
#pragma once

#include <cstdint>
#include <string>

#include "data/TextFormFwd.h"
#include "data/config/ConfigType.h"

namespace tavorin {

// No default constructor: a record is either read from text or given all
// fourteen values.
class CalibrationSettings {
public:
    // The recorded log (own binary or CSV) to calibrate from.
    std::wstring logfile;
    // Samples fetched from the log in one read.
    std::uint32_t maxBurst = 100;
    // Leave out fast movements (variance above the threshold) before the fit.
    bool accelFilter = true;
    bool compassFilter = false;
    bool gyroFilter = true;
    double accelThresh = 2.0;
    double compassThresh = 0.1;
    double gyroThresh = 50.0;
    // Magnitudes the corrected data must fit: m/s², gauss, degrees.
    double accelTarget = 9.80665;
    double compassTarget = 0.4905;
    double gyroTarget = 360.0;
    // Only an offset from the average data, with scale 1, instead of the fit.
    bool accelZeroOffset = true;
    bool compassZeroOffset = true;
    bool gyroZeroOffset = true;

    CalibrationSettings(const std::wstring& logfile, std::uint32_t maxBurst, bool accelFilter, bool compassFilter,
                        bool gyroFilter, double accelThresh, double compassThresh, double gyroThresh,
                        double accelTarget, double compassTarget, double gyroTarget, bool accelZeroOffset,
                        bool compassZeroOffset, bool gyroZeroOffset);
    // Absent keys take their defaults. Throws std::runtime_error.
    explicit CalibrationSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// Scale and offset of one sensor, in absolute form: they already include
// what the named record of the node's configuration held while the log was
// recorded.
struct CalibrationResults {
    // The record holding the sensor's scale and offset; none by default.
    ConfigType configType = CONFIG_NONE;
    // Within triple-axis records only; -1: none.
    std::int32_t sensorID = -1;
    // 0 for a zero-offset result.
    double target = 1.0;
    // -1: nothing computed; 0 for a zero-offset result.
    double convergence = -1.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double scaleZ = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double offsetZ = 0.0;
    // Why the data allowed no result; empty for a sound one. A result with a
    // reason is neutral and not to be stored.
    std::wstring error;
};

}  // namespace tavorin
