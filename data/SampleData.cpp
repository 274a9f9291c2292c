/*
 * Fills samples and GNSS fixes through setters that write a value together with its presence flag,
 * so that a consumer testing the flag finds a value behind it. Quantities kept in maps or lists
 * have no flag; being there is what marks them present. Update lays one sample over another and
 * Interpolate builds the sample halfway between two, both mainly through the same setters. The
 * GNSS setters also scale the integers they receive into the units of GPSsample. Nothing is kept
 * between calls.
 */
#include "data/SampleData.h"

#include <cmath>
#include <type_traits>

namespace tavorin {
namespace {

// T is deduced from the field alone, because common_type_t hides the value from deduction. The
// value then converts to the field's type, as when an 8-bit count goes into a 32-bit field; a
// plain T would make such a call ambiguous.
template <typename T>
void store(T& field, bool& valid, const std::common_type_t<T>& value)
{
    field = value;
    valid = true;
}

void setTriple(std::array<double, 3>& target, bool& valid, const double& x, const double& y, const double& z)
{
    target = {x, y, z};
    valid = true;
}

std::array<double, 3> midpoint(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {(b[0] + a[0]) * 0.5, (b[1] + a[1]) * 0.5, (b[2] + a[2]) * 0.5};
}

// Reads b at each position of a, so b must be at least as long; Interpolate compares the sizes
// first.
std::vector<double> midpoint(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> result(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        result[i] = (b[i] + a[i]) * 0.5;
    }
    return result;
}

}  // namespace

void SampleData::SetFrameInfo(Sample& sample, const std::uint32_t& seqNr, const std::uint32_t& slot,
                              const std::uint32_t& index)
{
    sample.seqNr = seqNr;
    sample.slot = slot;
    sample.index = index;
}

// The flag comes from the caller, unlike in the setters that always raise it, so Update can pass
// on an invalid timestamp as invalid.
void SampleData::SetTimestamp(Sample& sample, const double& timestamp, const std::uint32_t& sampleNr,
                              const bool& valid)
{
    sample.timestamp = timestamp;
    sample.sampleNr = sampleNr;
    sample.timestampValid = valid;
}

void SampleData::SetLostSamples(Sample& sample, const std::uint32_t& lostSamples) { sample.lostSamples = lostSamples; }

// The setters for three components share one signature, which lets Sample::Average hand them to
// TripleSum::Store.
void SampleData::SetAccel(Sample& sample, const double& x, const double& y, const double& z)
{
    setTriple(sample.accel, sample.accelValid, x, y, z);
}

void SampleData::SetCompass(Sample& sample, const double& x, const double& y, const double& z)
{
    setTriple(sample.compass, sample.compassValid, x, y, z);
}

void SampleData::SetGyro(Sample& sample, const double& x, const double& y, const double& z)
{
    setTriple(sample.gyro, sample.gyroValid, x, y, z);
}

void SampleData::SetAccelHighG(Sample& sample, const double& x, const double& y, const double& z)
{
    setTriple(sample.accelHighG, sample.accelHighGValid, x, y, z);
}

void SampleData::SetPressure(Sample& sample, const double& pressure)
{
    store(sample.pressure, sample.pressureValid, pressure);
}

void SampleData::SetTemperature(Sample& sample, const double& temperature)
{
    store(sample.temperature, sample.temperatureValid, temperature);
}

void SampleData::SetRSSI(Sample& sample, const double& rssi)
{
    store(sample.rssi, sample.rssiValid, rssi);
}

void SampleData::SetRTC(Sample& sample, const std::uint32_t& rtc)
{
    store(sample.rtc, sample.rtcValid, rtc);
}

// Replaces the whole entry for this id, including its form and raw value.
void SampleData::SetStatus(Sample& sample, StatusMeasurementID id, const StatusValue& value)
{
    sample.status[id] = value;
}

// An empty list counts as absent: Update and Interpolate both skip it.
void SampleData::SetIMA(Sample& sample, const std::vector<double>& ima) { sample.ima = ima; }

void SampleData::SetIO(Sample& sample, const std::uint32_t& channel, const double& value)
{
    sample.io[channel] = value;
}

void SampleData::SetADC(Sample& sample, const std::uint32_t& channel, const double& value)
{
    sample.adc[channel] = value;
}

void SampleData::SetCustom(Sample& sample, const std::uint32_t& key, const std::vector<double>& values)
{
    sample.custom[key] = values;
}

// The orientation has to be stored first, as CalcEulerAngles does nothing until its flag is set.
// Writing the orientation without this setter would leave old angles beside it.
void SampleData::SetOrientation(Sample& sample, const Quaternion& orientation)
{
    store(sample.orientation, sample.orientationValid, orientation);
    CalcEulerAngles(sample);
}

// Without an orientation the angles and their flag stay as they are.
void SampleData::CalcEulerAngles(Sample& sample)
{
    if (!sample.orientationValid) {
        return;
    }
    sample.orientation.zyxAngles(sample.euler[0], sample.euler[1], sample.euler[2]);
    sample.eulerValid = true;
}

// Quantities the source has overwrite those of the target; the others keep their older value and
// flag. If the target holds acceleration and pressure and the source only acceleration, the old
// pressure remains. Frame info, timestamp and lost samples are taken over unconditionally.
void SampleData::Update(Sample& target, const Sample& source)
{
    SetFrameInfo(target, source.seqNr, source.slot, source.index);
    SetTimestamp(target, source.timestamp, source.sampleNr, source.timestampValid);
    SetLostSamples(target, source.lostSamples);
    if (source.accelValid) {
        SetAccel(target, source.accel[0], source.accel[1], source.accel[2]);
    }
    if (source.accelHighGValid) {
        SetAccelHighG(target, source.accelHighG[0], source.accelHighG[1], source.accelHighG[2]);
    }
    if (source.compassValid) {
        SetCompass(target, source.compass[0], source.compass[1], source.compass[2]);
    }
    if (source.gyroValid) {
        SetGyro(target, source.gyro[0], source.gyro[1], source.gyro[2]);
    }
    if (source.rssiValid) {
        SetRSSI(target, source.rssi);
    }
    if (source.rtcValid) {
        SetRTC(target, source.rtc);
    }
    if (source.orientationValid) {
        // The source's angles are not copied; the setter computes them again from the orientation.
        SetOrientation(target, source.orientation);
    }
    // Merged by id: a target with 0 and 1 and a source with 1 and 2 end up as 0, 1 and 2, with 1
    // from the source. The adc, io and custom maps are merged the same way.
    for (const auto& [id, value] : source.status) {
        SetStatus(target, id, value);
    }
    if (source.pressureValid) {
        SetPressure(target, source.pressure);
    }
    if (source.temperatureValid) {
        SetTemperature(target, source.temperature);
    }
    for (const auto& [channel, value] : source.adc) {
        SetADC(target, channel, value);
    }
    // Replaced as a whole and not position by position, so a shorter list also shortens the
    // target's.
    if (!source.ima.empty()) {
        SetIMA(target, source.ima);
    }
    if (source.gps) {
        // A fresh copy and not the shared pointer, so later changes to the source's fix do not
        // reach the target.
        target.gps = std::make_shared<GPSsample>(*source.gps);
    }
    for (const auto& [key, values] : source.custom) {
        SetCustom(target, key, values);
    }
    for (const auto& [channel, value] : source.io) {
        SetIO(target, channel, value);
    }
}

// Takes the midpoint of each handled quantity that both samples have; one found in a single sample
// is left out and not copied. The sequence number and index come from the caller, the slot from a.
// The timestamp stays at its invalid default, so a caller that needs one must set it.
Sample SampleData::Interpolate(const Sample& a, const Sample& b, const unsigned& seqNr, const unsigned& index)
{
    Sample result;
    result.seqNr = seqNr;
    result.index = index;
    result.slot = a.slot;
    if (a.accelValid && b.accelValid) {
        const auto mid = midpoint(a.accel, b.accel);
        SetAccel(result, mid[0], mid[1], mid[2]);
    }
    if (a.accelHighGValid && b.accelHighGValid) {
        const auto mid = midpoint(a.accelHighG, b.accelHighG);
        SetAccelHighG(result, mid[0], mid[1], mid[2]);
    }
    if (a.compassValid && b.compassValid) {
        const auto mid = midpoint(a.compass, b.compass);
        SetCompass(result, mid[0], mid[1], mid[2]);
    }
    if (a.gyroValid && b.gyroValid) {
        const auto mid = midpoint(a.gyro, b.gyro);
        SetGyro(result, mid[0], mid[1], mid[2]);
    }
    if (a.pressureValid && b.pressureValid) {
        SetPressure(result, (b.pressure + a.pressure) * 0.5);
    }
    if (a.temperatureValid && b.temperatureValid) {
        SetTemperature(result, (b.temperature + a.temperature) * 0.5);
    }
    if (a.rssiValid && b.rssiValid) {
        SetRSSI(result, (b.rssi + a.rssi) * 0.5);
    }
    // Lists of different length cannot be paired and are left out. The comparison also covers an
    // empty b and meets the precondition of midpoint.
    if (!a.ima.empty() && a.ima.size() == b.ima.size()) {
        SetIMA(result, midpoint(a.ima, b.ima));
    }
    // The division drops a half second: 100 and 103 give 101.
    if (a.rtcValid && b.rtcValid) {
        // Summed in 64 bits: RTC values are Unix seconds and two of them
        // overflow 32 bits.
        SetRTC(result, static_cast<std::uint32_t>((std::uint64_t{a.rtc} + b.rtc) / 2));
    }
    // Walking the channels of a is enough, since one that only b has would be left out anyway.
    for (const auto& [channel, value] : a.adc) {
        const auto other = b.adc.find(channel);
        if (other != b.adc.end()) {
            SetADC(result, channel, (other->second + value) * 0.5);
        }
    }
    for (const auto& [key, values] : a.custom) {
        const auto other = b.custom.find(key);
        // The lengths must match here too, or midpoint would read past the end of the shorter
        // list.
        if (other != b.custom.end() && other->second.size() == values.size()) {
            SetCustom(result, key, midpoint(values, other->second));
        }
    }
    return result;
}

// Sets the two overall flags only; the flags of the single value groups are raised by their own
// setters.
void GPSSampleData::SetValid(GPSsample& gps, const bool& navigationValid, const bool& velocityValid)
{
    gps.navigationValid = navigationValid;
    gps.velocityValid = velocityValid;
}

// Seconds and milliseconds arrive as one number: 37250 becomes 37.25 s. A full minute, up to
// 59999, fits the 16 bits.
void GPSSampleData::SetUTC(GPSsample& gps, const std::uint16_t& year, const std::uint8_t& month,
                           const std::uint8_t& day, const std::uint8_t& hour, const std::uint8_t& minute,
                           const std::uint16_t& millisOfMinute)
{
    gps.year = year;
    gps.month = month;
    gps.day = day;
    gps.hour = hour;
    gps.minute = minute;
    // One flag covers the whole date and time, so it is raised with the last field.
    store(gps.second, gps.utcValid, millisOfMinute / 1000.0);
}

// The inputs count ten-millionths of a degree: 481234567 becomes 48.1234567. The flag is shared by
// both coordinates and raised with the second.
void GPSSampleData::SetLatLon(GPSsample& gps, const std::int32_t& latitude, const std::int32_t& longitude)
{
    gps.latitude = latitude / 10000000.0;
    store(gps.longitude, gps.positionValid, longitude / 10000000.0);
}

// From hundredths of a metre: 12345 becomes 123.45 m, and negative heights keep their sign.
// Dividing by a floating-point literal keeps the fraction.
void GPSSampleData::SetAltitudeEllipsiod(GPSsample& gps, const std::int32_t& altitude)
{
    store(gps.altitudeEllipsoid, gps.altitudeEllipsoidValid, altitude / 100.0);
}

void GPSSampleData::SetAltitudeMSL(GPSsample& gps, const std::int32_t& altitude)
{
    store(gps.altitudeMSL, gps.altitudeMSLValid, altitude / 100.0);
}

void GPSSampleData::SetSpeedOverGround(GPSsample& gps, const std::uint16_t& speed)
{
    store(gps.speedOverGround, gps.speedOverGroundValid, speed / 100.0);
}

// From hundredths of a degree: 27050 becomes 270.5.
void GPSSampleData::SetCourseOverGround(GPSsample& gps, const std::uint16_t& course)
{
    store(gps.courseOverGround, gps.courseOverGroundValid, course / 100.0);
}

void GPSSampleData::SetNumberSvsInFix(GPSsample& gps, const std::uint8_t& count)
{
    store(gps.numberSvsInFix, gps.numberSvsInFixValid, count);
}

// One step is 0.2, so 7 becomes 1.4 and the largest input, 255, becomes 51.
void GPSSampleData::SetHDOP(GPSsample& gps, const std::uint8_t& hdop)
{
    store(gps.horDilutionOfPrecision, gps.horDilutionOfPrecisionValid, hdop / 5.0);
}

void GPSSampleData::SetHorPosError(GPSsample& gps, const std::uint32_t& error)
{
    store(gps.horPosError, gps.horPosErrorValid, error / 100.0);
}

// Joins two error components into one length: 300 and 400 are 3 m and 4 m, which give 5 m.
// Squaring happens in double, since an input of 70000 squared would no longer fit 32 bits.
void GPSSampleData::SetHorPosError(GPSsample& gps, const std::uint32_t& errorA, const std::uint32_t& errorB)
{
    const double a = errorA / 100.0;
    const double b = errorB / 100.0;
    store(gps.horPosError, gps.horPosErrorValid, std::sqrt(a * a + b * b));
}

void GPSSampleData::SetVertPosError(GPSsample& gps, const std::uint32_t& error)
{
    store(gps.vertPosError, gps.vertPosErrorValid, error / 100.0);
}

// From hundredths of a second: 250 becomes 2.5 s.
void GPSSampleData::SetTimerError(GPSsample& gps, const std::uint32_t& error)
{
    store(gps.timeError, gps.timeErrorValid, error / 100.0);
}

void GPSSampleData::SetHorVelocityError(GPSsample& gps, const std::uint16_t& error)
{
    store(gps.horVelocityError, gps.horVelocityErrorValid, error / 100.0);
}

}  // namespace tavorin
