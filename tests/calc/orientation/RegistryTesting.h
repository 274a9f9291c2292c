// The estimator registry in a known state for each test: estimation on,
// default settings, no estimators, dead reckoning off, a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "calc/orientation/OrientationFilter.h"
#include "calc/orientation/OrientationFilterBase.h"
#include "calc/pdr/PDR_API.h"
#include "data/Sample.h"
#include "data/SampleData.h"

namespace tavorin::test {

constexpr double kRegistryRate = 200.0;

// A sample with a valid timestamp, acceleration and, when asked, angular rate (°/s).
inline Sample imuSample(double time, const Vector3& acc, const Vector3* gyr = nullptr)
{
    Sample sample;
    SampleData::SetTimestamp(sample, time, 0, true);
    SampleData::SetAccel(sample, acc[0], acc[1], acc[2]);
    if (gyr) {
        SampleData::SetGyro(sample, (*gyr)[0], (*gyr)[1], (*gyr)[2]);
    }
    return sample;
}

inline Sample imuSample(double time, const Vector3& acc, const Vector3& gyr) { return imuSample(time, acc, &gyr); }

class RegistryState {
public:
    RegistryState()
    {
        reset();
        OrientationAlgorithmImpl::setClock([this] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(now.load()));
        });
    }
    ~RegistryState()
    {
        reset();
        OrientationAlgorithmImpl::setClock(nullptr);
    }
    RegistryState(const RegistryState&) = delete;
    RegistryState& operator=(const RegistryState&) = delete;

    static void reset()
    {
        OrientationAlgorithmImpl::setEnabled(true);
        OrientationAlgorithmImpl::updateOrientationSettings(L"", 0, OrientationSettings(), true);
        pdr::Enable(false);
        pdr::SetSettings(pdr::PDRSettings(), L"", 0);
    }

    // Seconds since the epoch.
    std::atomic<long long> now{1'700'000'000};
};

}  // namespace tavorin::test
