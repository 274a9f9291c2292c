// A node's orientation estimator as the step pipeline sees it: settings
// read and replaced, the replacements counted.
#pragma once

#include <string>

#include "calc/pdr/Integrator.h"
#include "dll/OrientationSettings.h"

namespace tavorin::test {

class FakeEstimator : public OrientationEstimatorAccess {
public:
    bool GetSettings(const std::wstring&, unsigned int, OrientationSettings& copy) override
    {
        copy = settings;
        return true;
    }
    void UpdateSettings(const std::wstring&, unsigned int, const OrientationSettings& replacement) override
    {
        settings = replacement;
        ++updates;
    }

    OrientationSettings settings;
    int updates = 0;
};

}  // namespace tavorin::test
