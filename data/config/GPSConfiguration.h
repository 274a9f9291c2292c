// The GNSS receiver of a node (other-axis sensor 2): module type, power
// modes, masks and satellite systems, and which fix fields each GNSS sample
// carries.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// The sampling block (its word size sent as 0; with adoptMod a 32-bit
// modulus in place of the 16-bit one), then 27 bytes of settings.
class GPSConfiguration : public SpecificSensorSettings, public SamplerConfig {
public:
    // 0 and 1 are read from bytes.
    std::int32_t gpsVersion = 0;
    // 0 ORG1410, 1 ORG1510, 2 u-blox CAM-M8Q.
    std::uint32_t gpsType = 0;
    // Milliseconds.
    std::int32_t onTime = 0;
    std::uint32_t maxOffTime = 0;
    std::uint32_t maxSearchTime = 0;
    // Tenths of a degree above the horizon.
    std::int16_t elevationMask = 0;
    // dB-Hz.
    std::uint8_t powerMask = 0;
    // Seconds.
    std::uint32_t pushToFixPeriod = 0;
    bool enableAdaptiveTricklePower = false;
    bool enablePushToFix = false;
    bool enableStaticNavigation = false;
    bool enableTrackSmoothing = false;
    // The satellite systems are ignored by the module of type 0.
    bool enableSystemGPS = false;
    bool enableSystemGlonass = false;
    bool enableSystemGalileo = false;
    bool enableSystemBeidou = false;
    // The fields each GNSS sample carries. The text form defaults them all
    // to false.
    bool enableUTC = true;
    bool enableLatLon = true;
    bool enableAltEllipsoid = false;
    bool enableAltMSL = true;
    bool enableSOG = true;
    bool enableCOG = true;
    bool enableSvsInFix = true;
    bool enableHDOP = true;
    bool enableEHPE = false;
    bool enableEVPE = false;
    bool enableETE = false;
    bool enableEHVE = false;

    GPSConfiguration() = default;
    // Reads the payload at `offset` of a descriptor of `length` bytes.
    // Throws std::runtime_error for a payload too short (checked before the
    // sampling block is read) and for a version above 1.
    GPSConfiguration(const unsigned char* data, unsigned offset, unsigned length);
    explicit GPSConfiguration(const std::wstring& text);
    GPSConfiguration(const GPSConfiguration&) = default;
    GPSConfiguration& operator=(const GPSConfiguration&) = default;
    ~GPSConfiguration() override = default;

    // Appends 32 bytes, 36 with adoptMod.
    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString(unsigned short globalRate) const;
    static boost::program_options::options_description GetOptionDescription();

    // One byte per value, as many as the enabled fields take.
    std::pair<unsigned, Channel> GetChannel() const override;
    double GetRangeFactor() const override;
    std::uint32_t GetResolution() const override;
    // 5 Hz for type 0, 10 Hz for types 1 and 2, else 0.
    std::uint32_t GetMaxRate() const override;
};

}  // namespace tavorin
