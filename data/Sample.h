// One decoded measurement of one node at one instant, and the values that
// travel inside it. Samples are plain values: every quantity has a presence
// flag that consumers test before reading the value. They are filled through
// the setters of SampleData (data/SampleData.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/config/ConfigType.h"
#include "dll/Quaternion.h"

namespace tavorin {

// Kinds of status measurement; the comments give the column names under
// which CSV and MAT files write them.
enum StatusMeasurementID : std::uint32_t {
    STATUS_BAT_VOLTAGE = 0,           // "batVoltage"
    STATUS_SOC_VOLTAGE = 1,           // "socVoltage"
    STATUS_TEMP_INSIDE = 2,           // "tempInside"
    STATUS_TEMP_AMBIENT = 3,          // "tempAmbient"
    STATUS_POWER_INPUT_PRESENT = 4,   // "powerInputPresent"
    STATUS_POWER_INPUT_VOLTAGE = 5,   // "powerInputVoltage"
    STATUS_POWER_CONSUMPTION = 6,     // "powerConsumption"
    STATUS_CHARGE_CURRENT = 7,        // "chargeCurrent"
};

struct StatusValue {
    // From a status item with a measurement id (layout version 1) rather than
    // the three fixed status bytes (version 0).
    bool itemForm = false;
    // Raw value times the node's conversion factor.
    double value = 0.0;
    std::uint32_t raw = 0;
};

// The converted values of one single- or triple-axis channel.
struct AxisData {
    ConfigType configType = CONFIG_NONE;
    std::uint8_t sensorID = 0;
    std::vector<double> values;
};

// One GNSS fix. Each value group has its own presence flag; the names are the
// MAT column names.
struct GPSsample {
    bool navigationValid = false;
    bool velocityValid = false;
    bool utcValid = false;
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    double second = 0.0;
    bool positionValid = false;
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    bool altitudeEllipsoidValid = false;
    double altitudeEllipsoid = 0.0;  // m
    bool altitudeMSLValid = false;
    double altitudeMSL = 0.0;  // m
    bool speedOverGroundValid = false;
    double speedOverGround = 0.0;  // m/s
    bool courseOverGroundValid = false;
    double courseOverGround = 0.0;  // degrees
    bool numberSvsInFixValid = false;
    std::int32_t numberSvsInFix = 0;
    bool horDilutionOfPrecisionValid = false;
    double horDilutionOfPrecision = 0.0;
    bool horPosErrorValid = false;
    double horPosError = 0.0;  // m
    bool vertPosErrorValid = false;
    double vertPosError = 0.0;  // m
    bool timeErrorValid = false;
    double timeError = 0.0;  // s
    bool horVelocityErrorValid = false;
    double horVelocityError = 0.0;  // m/s
};

struct Sample {
    // Every member from its initialiser below. Declared so that Sample() is
    // not first zero-filled whole, as value-initialisation would do: the
    // decoder builds one per sample.
    Sample() {}

    bool timestampValid = false;
    double timestamp = 0.0;  // s
    // Samples lost immediately before this one.
    std::uint32_t lostSamples = 0;
    bool accelValid = false;
    std::array<double, 3> accel{};  // m/s²
    bool compassValid = false;
    std::array<double, 3> compass{};  // gauss
    bool gyroValid = false;
    std::array<double, 3> gyro{};  // °/s
    bool accelHighGValid = false;
    std::array<double, 3> accelHighG{};  // m/s²
    bool pressureValid = false;
    double pressure = 0.0;  // hPa
    bool temperatureValid = false;
    double temperature = 0.0;  // °C
    bool rssiValid = false;
    double rssi = 0.0;  // dBm
    bool rtcValid = false;
    std::uint32_t rtc = 0;
    bool orientationValid = false;
    // All zero, not the identity, until an orientation is set.
    Quaternion orientation{0.0, 0.0, 0.0, 0.0};
    // Roll, pitch, yaw in degrees; always derived from orientation.
    bool eulerValid = false;
    std::array<double, 3> euler{};
    std::uint32_t sampleNr = 0;
    // Sequence number of the carrying frame, the sample's index in it and the
    // frame's slot in the node's slot cycle.
    std::uint32_t seqNr = 0;
    std::uint32_t index = 0;
    std::uint32_t slot = 0;
    std::vector<double> ima;
    std::map<std::uint32_t, double> adc;
    std::map<std::uint32_t, double> io;
    std::map<std::uint32_t, std::vector<double>> custom;
    // Copies of a sample share the fix.
    std::shared_ptr<GPSsample> gps;
    std::map<StatusMeasurementID, StatusValue> status;
    std::vector<AxisData> axisData;

    // The average of samples[first..last] (last is cut to the end of the
    // vector); a default sample for an empty or reversed range. Each quantity
    // is averaged over the samples that have it; orientations with
    // Quaternion::average. The result has no GNSS fix and no axis data.
    static Sample Average(const std::vector<Sample>& samples, unsigned first, unsigned last);
};

}  // namespace tavorin
