// One step integrated twice from its world-frame acceleration, with a
// zero-velocity correction spread over the step.
#pragma once

#include <cstddef>
#include <vector>

#include "calc/pdr/Coordinate.h"

namespace tavorin {

class Step {
public:
    // Logs of equal length (otherwise a warning and std::invalid_argument);
    // the step begins at the first sample later than start − 1 µs.
    Step(const std::vector<double>& timeLog, const std::vector<Coordinate>& accelLog, const double& start);
    // The same over count entries of each log, which the caller keeps equal.
    Step(const double* times, const Coordinate* accels, std::size_t count, double start);

    Coordinate GetDisplacement() const { return displacement; }
    // The velocity taken away over the step, m/s.
    Coordinate GetError() const { return error; }
    double GetDuration() const { return duration; }

private:
    Coordinate displacement;
    Coordinate error;
    double duration = 0.0;
};

}  // namespace tavorin
