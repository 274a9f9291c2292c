// GNSS samples for the map and plot tests: a record with a valid fix that
// each test completes with the fields it looks at.
#pragma once

#include <memory>

#include "data/Sample.h"

namespace studio::test {

// When a record was taken, on 1 February of `year` (UTC).
struct GnssTime {
    int year = 2024;
    int hour = 9;
    int minute = 5;
    double second = 3.5;
};

// A record with a valid navigation solution, UTC time, position and speed over ground.
inline tavorin::GPSsample GnssFixRecord(const GnssTime& time, double latitude, double longitude, double speed)
{
    tavorin::GPSsample gps;
    gps.navigationValid = true;
    gps.utcValid = true;
    gps.year = time.year;
    gps.month = 2;
    gps.day = 1;
    gps.hour = time.hour;
    gps.minute = time.minute;
    gps.second = time.second;
    gps.positionValid = true;
    gps.latitude = latitude;
    gps.longitude = longitude;
    gps.speedOverGroundValid = true;
    gps.speedOverGround = speed;
    return gps;
}

inline tavorin::Sample GnssSampleOf(const tavorin::GPSsample& gps)
{
    tavorin::Sample sample;
    sample.gps = std::make_shared<tavorin::GPSsample>(gps);
    return sample;
}

}  // namespace studio::test
