// A node's step pipeline: feeds usable samples to its integrator, moves the
// node's position by every completed step and makes the step's record.
#pragma once

#include <memory>
#include <string>

#include "calc/pdr/Coordinate.h"
#include "calc/pdr/Integrator.h"
#include "calc/pdr/PDR_API.h"

namespace tavorin {

class GeneratePDR {
public:
    GeneratePDR(const std::wstring& source, unsigned int node, const pdr::PDRSettings& settings, unsigned int rate,
                std::shared_ptr<OrientationEstimatorAccess> estimator = nullptr);

    // True when a new record was made for a completed step. Samples without
    // a valid timestamp, acceleration, angular rate or orientation are
    // ignored.
    bool AddSample(const Sample& sample);
    // The newest record; empty until the first usable sample.
    std::shared_ptr<pdr::PDRStep> GetStep() const { return step; }
    unsigned int GetUsedSamplingRate() const { return rate; }

    static std::shared_ptr<pdr::PDRStep> CreatePDRStep(const double& timestamp, std::string name,
                                                       const Coordinate& location, const Coordinate& displacement,
                                                       const Coordinate& error, const double& duration,
                                                       const double& avgPressure, const Quaternion& orientation);

private:
    std::string name;  // the node id in decimal
    unsigned int rate;
    std::shared_ptr<Integrator> integrator;
    Coordinate position;
    bool usePressureAltitude;
    std::shared_ptr<pdr::PDRStep> step;
};

}  // namespace tavorin
