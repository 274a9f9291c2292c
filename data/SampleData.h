// The only way samples are filled: each setter stores a value together with
// its presence flag. Also merging one sample into another and the sample
// half-way between two.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Sample.h"

namespace tavorin {

class SampleData {
public:
    // Note the order: sequence number, slot, index.
    static void SetFrameInfo(Sample& sample, const std::uint32_t& seqNr, const std::uint32_t& slot,
                             const std::uint32_t& index);
    static void SetTimestamp(Sample& sample, const double& timestamp, const std::uint32_t& sampleNr,
                             const bool& valid);
    static void SetLostSamples(Sample& sample, const std::uint32_t& lostSamples);
    static void SetAccel(Sample& sample, const double& x, const double& y, const double& z);
    static void SetCompass(Sample& sample, const double& x, const double& y, const double& z);
    static void SetGyro(Sample& sample, const double& x, const double& y, const double& z);
    static void SetAccelHighG(Sample& sample, const double& x, const double& y, const double& z);
    static void SetPressure(Sample& sample, const double& pressure);
    static void SetTemperature(Sample& sample, const double& temperature);
    static void SetRSSI(Sample& sample, const double& rssi);
    static void SetRTC(Sample& sample, const std::uint32_t& rtc);
    static void SetStatus(Sample& sample, StatusMeasurementID id, const StatusValue& value);
    static void SetIMA(Sample& sample, const std::vector<double>& ima);
    static void SetIO(Sample& sample, const std::uint32_t& channel, const double& value);
    static void SetADC(Sample& sample, const std::uint32_t& channel, const double& value);
    static void SetCustom(Sample& sample, const std::uint32_t& key, const std::vector<double>& values);
    // Also sets the Euler angles.
    static void SetOrientation(Sample& sample, const Quaternion& orientation);
    // Roll, pitch and yaw from the orientation ("ZYX"); nothing without one.
    static void CalcEulerAngles(Sample& sample);

    // Merges source into target: frame information, timestamp and lost count
    // always; every other quantity only where the source has it. Entries only
    // in the target stay; a GNSS fix is copied, not shared; axis data is not
    // merged.
    static void Update(Sample& target, const Sample& source);

    // The sample half-way between a and b at frame position (seqNr, index):
    // the mid-point of every quantity both have. Timestamp, sample number and
    // lost count are left to the caller; orientation, IO, status, GNSS and
    // axis data are not interpolated.
    static Sample Interpolate(const Sample& a, const Sample& b, const unsigned& seqNr, const unsigned& index);
};

// Setters of a GNSS fix from the receiver's integer units.
class GPSSampleData {
public:
    static void SetValid(GPSsample& gps, const bool& navigationValid, const bool& velocityValid);
    static void SetUTC(GPSsample& gps, const std::uint16_t& year, const std::uint8_t& month, const std::uint8_t& day,
                       const std::uint8_t& hour, const std::uint8_t& minute, const std::uint16_t& millisOfMinute);
    // 1e-7 degrees.
    static void SetLatLon(GPSsample& gps, const std::int32_t& latitude, const std::int32_t& longitude);
    // Centimetres.
    static void SetAltitudeEllipsiod(GPSsample& gps, const std::int32_t& altitude);
    static void SetAltitudeMSL(GPSsample& gps, const std::int32_t& altitude);
    // cm/s.
    static void SetSpeedOverGround(GPSsample& gps, const std::uint16_t& speed);
    // Hundredths of a degree.
    static void SetCourseOverGround(GPSsample& gps, const std::uint16_t& course);
    static void SetNumberSvsInFix(GPSsample& gps, const std::uint8_t& count);
    // Fifths.
    static void SetHDOP(GPSsample& gps, const std::uint8_t& hdop);
    // Centimetres; with two components, the length of the vector they span.
    static void SetHorPosError(GPSsample& gps, const std::uint32_t& error);
    static void SetHorPosError(GPSsample& gps, const std::uint32_t& errorA, const std::uint32_t& errorB);
    static void SetVertPosError(GPSsample& gps, const std::uint32_t& error);
    // Hundredths of a second, stored in timeError.
    static void SetTimerError(GPSsample& gps, const std::uint32_t& error);
    // cm/s.
    static void SetHorVelocityError(GPSsample& gps, const std::uint16_t& error);
};

}  // namespace tavorin
