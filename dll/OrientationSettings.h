// Settings of the orientation estimation: the filter chosen, its parameter
// records and the gyroscope bias estimation. No range is enforced: the
// filters decide what to do with values the help texts call out of range.
#pragma once

#include <cstdint>
#include <string>

#include "data/TextFormFwd.h"

namespace tavorin {

class MadgwickAlgorithmSettings {
public:
    double gainBeta = 0.1;

    MadgwickAlgorithmSettings() = default;
    // Throws std::runtime_error.
    explicit MadgwickAlgorithmSettings(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class ValentiAlgorithmSettings {
public:
    double accelGain = 0.0005;
    double compassGain = 0.001;
    bool enableAdaptiveGain = true;

    ValentiAlgorithmSettings() = default;
    // Throws std::runtime_error.
    explicit ValentiAlgorithmSettings(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class KalmanAlgorithmSettings {
public:
    double accNoise = 0.07;
    double compNoise = 0.0205;
    // Degrees per second.
    double gyroNoise = 0.0038;
    double gyroBiasNoise = 0.0038;
    bool adjustToSamplingRate = true;
    // m/s²; above it the accelerometer gets no weight.
    double accMagnitudeThreshold = 20.0;

    KalmanAlgorithmSettings() = default;
    // Throws std::runtime_error.
    explicit KalmanAlgorithmSettings(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// The published estimator's parameters, in its own order and with its own
// defaults.
class VQFAlgorithmSettings {
public:
    double tauAcc = 3.0;
    double tauMag = 9.0;
    bool motionBiasEstEnabled = true;
    bool restBiasEstEnabled = true;
    bool magDistRejectionEnabled = true;
    double biasSigmaInit = 0.5;
    double biasForgettingTime = 100.0;
    double biasClip = 2.0;
    double biasSigmaMotion = 0.1;
    double biasVerticalForgettingFactor = 0.0001;
    double biasSigmaRest = 0.03;
    double restMinTh = 1.5;
    double restFilterTau = 0.5;
    double restThGyr = 2.0;
    double restThAcc = 0.5;
    double magCurrentTau = 0.05;
    double magRefTau = 20.0;
    double magNormTh = 0.1;
    double magDipTh = 10.0;
    double magNewTime = 20.0;
    double magNewFirstTime = 5.0;
    double magNewMinGyr = 20.0;
    double magMinUndisturbedTime = 0.5;
    double magMaxRejectionTime = 60.0;
    double magRejectionFactor = 2.0;

    VQFAlgorithmSettings() = default;
    // Throws std::runtime_error.
    explicit VQFAlgorithmSettings(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class BiasEstimationSettings {
public:
    bool enableBiasEstimation = true;
    // Weight of a new at-rest sample in the bias average at 200 Hz.
    double biasAlpha = 0.01;
    double gyroThreshold = 0.015;
    double gyroDeltaThreshold = 0.015;
    double accelThreshold = 0.015;
    bool useFixedBias = false;
    // Degrees per second.
    double gxFixedBias = 0.0;
    double gyFixedBias = 0.0;
    double gzFixedBias = 0.0;

    BiasEstimationSettings() = default;
    // Throws std::runtime_error.
    explicit BiasEstimationSettings(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class OrientationSettings {
public:
    // 0 Madgwick, 1 Valenti, 2 Kalman, 3 VQF; other values are kept, and
    // no filter is built for them.
    std::uint32_t algorithm = 1;
    bool useCompass = false;
    // Re-initialise from the accelerometer when the node comes to rest.
    bool resetInRest = false;
    // Degrees.
    double initialYaw = 0.0;
    MadgwickAlgorithmSettings madgwickSettings;
    ValentiAlgorithmSettings valentiSettings;
    KalmanAlgorithmSettings kalmanSettings;
    VQFAlgorithmSettings vqfSettings;
    BiasEstimationSettings biasSettings;

    OrientationSettings() = default;
    // Throws std::runtime_error, a nested record's own error unchanged.
    explicit OrientationSettings(const std::wstring& text);
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
