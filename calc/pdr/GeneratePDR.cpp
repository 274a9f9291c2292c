/*
 * Each usable sample goes to the integrator, and when that reports a completed step the position
 * moves and a record with the new location, displacement, error, duration, pressure and
 * orientation replaces the old one. A starting record at the configured position exists before any
 * step is found. Height comes either from the steps themselves or from air pressure.
 */
#include "calc/pdr/GeneratePDR.h"

#include <utility>

#include "data/Sample.h"

namespace tavorin {

GeneratePDR::GeneratePDR(const std::wstring& source, unsigned int node, const pdr::PDRSettings& settings,
                         unsigned int rate, std::shared_ptr<OrientationEstimatorAccess> estimator)
    : name(std::to_string(node)), rate(rate),
      integrator(std::make_shared<Integrator>(source, node, settings, rate, std::move(estimator))),
      position(settings.posX, settings.posY, settings.posZ), usePressureAltitude(settings.usePressureAltitude)
{
}

bool GeneratePDR::AddSample(const Sample& sample)
{
    if (!sample.timestampValid || !sample.accelValid || !sample.gyroValid || !sample.orientationValid) {
        return false;
    }
    if (!step) {
        // Made before the integrator sees its first sample, so the average pressure is still 0 and
        // the heading has to be applied to the orientation here.
        step = CreatePDRStep(sample.timestamp, name, position, {}, {}, 0.0, integrator->GetAvgPressure(),
                             Quaternion::multiply(integrator->GetHeading(), sample.orientation));
    }
    // The integrator also reports a step as completed when building it failed, and then holds no
    // last step to dereference.
    if (!integrator->AddSample(sample) || !integrator->GetLastStep()) {
        return false;
    }
    const Step& walked = *integrator->GetLastStep();
    Coordinate displacement = walked.GetDisplacement();
    const double avgPressure = integrator->GetAvgPressure();
    if (usePressureAltitude) {
        const double altitude = integrator->GetPressureAltitude();
        // The pressure altitude replaces the step's own height change: from 2.0 m to an altitude
        // of 2.3 m the displacement is 0.3 m.
        displacement.z = altitude - position.z;
        position = {position.x + displacement.x, position.y + displacement.y, altitude};
    } else {
        position = position + displacement;
    }
    step = CreatePDRStep(sample.timestamp, name, position, displacement, walked.GetError(), walked.GetDuration(),
                         avgPressure, integrator->GetLastOrientation());
    return true;
}

std::shared_ptr<pdr::PDRStep> GeneratePDR::CreatePDRStep(const double& timestamp, std::string name,
                                                         const Coordinate& location, const Coordinate& displacement,
                                                         const Coordinate& error, const double& duration,
                                                         const double& avgPressure, const Quaternion& orientation)
{
    return std::make_shared<pdr::PDRStep>(timestamp, std::move(name), location, orientation, displacement, error,
                                          duration, avgPressure);
}

}  // namespace tavorin
