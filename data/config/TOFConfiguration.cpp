/*
 * Reads and writes the payload of the time-of-flight sensors, a sampling block followed by four
 * setting bytes, and works out how many distance values a sample holds. SamplerConfig handles the
 * block in bytes and in text, and this class adds its own fields behind it. The block has to be
 * read first, because its adoptMod flag decides where the settings begin. Range factor, resolution
 * and maximum rate come from the chip's entry in the sensor table.
 */
#include "data/config/TOFConfiguration.h"


#include "data/SensorInfo.h"
#include "data/TextForm.h"
#include "data/config/AxisConfig.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

constexpr unsigned kTOFMaxVersion = 1;

// Sampling block; with adoptMod its 16-bit modulus follows it.
constexpr unsigned kBlockSize = 5;
constexpr unsigned kModulusSize = 2;
// With the four setting bytes the payload is 5 + 4 = 9 bytes long, or 7 + 4 = 11 with the modulus.
constexpr unsigned kBlockSizeWithModulus = kBlockSize + kModulusSize;

constexpr unsigned kSettingsSize = 4;
constexpr unsigned kVersionByte = 0;
constexpr unsigned kSensorCountByte = 1;
constexpr unsigned kInterlacingByte = 2;
constexpr unsigned kZonesByte = 3;

constexpr unsigned kZones4x4 = 0;
constexpr unsigned kZones8x8 = 1;

const text::Form<TOFConfiguration>& tofForm()
{
    using T = TOFConfiguration;
    static const text::Form<T> form{"TOFConfiguration", {
        text::Unsigned("tofVersion", &T::tofVersion, 1, "ToF configuration version").Cut(),
        text::Unsigned("sensorCount", &T::sensorCount, 0, "ToF sensor count").Cut(),
        text::Unsigned("interlacingFactor", &T::interlacingFactor, 0, "ToF sensor interlacing factor").Cut(),
        text::Unsigned("zones", &T::zones, 1, "ToF sensor zones (0 = 4x4, 1 = 8x8)").Cut(),
    }, &SamplerConfig::GetOptionDescription};
    return form;
}

// The sensor id is fixed, so the getters that use this entry give the same answers whatever the
// fields hold.
OtherSensorInfo info() { return OtherSensorInfo(OTHER_VL53L8CX, 0); }

}  // namespace

// The length check is an argument of the base constructor, so it has finished before SamplerConfig
// touches the first byte of the block.
TOFConfiguration::TOFConfiguration(const unsigned char* data, unsigned offset, unsigned length)
    : SamplerConfig(data + offset, CheckedPayloadLength(data, offset, length, kModulusSize, kSettingsSize,
                                                        "ToF payload too small"))
{
    // adoptMod was filled in by the base constructor, so the settings start 5 or 7 bytes behind
    // the payload's offset.
    const unsigned char* settings = data + offset + (adoptMod ? kBlockSizeWithModulus : kBlockSize);
    tofVersion = settings[kVersionByte];
    checkRecordVersion("ToF", tofVersion, kTOFMaxVersion, TAVORIN_HERE);
    sensorCount = settings[kSensorCountByte];
    interlacingFactor = settings[kInterlacingByte];
    zones = settings[kZonesByte];
}

TOFConfiguration::TOFConfiguration(const std::wstring& text) : SamplerConfig(text)
{
    // The base constructor has already taken the sampling fields from the same text; this reads
    // the fields of the form on top of them.
    tofForm().Read(text, *this, TAVORIN_HERE);
}

void TOFConfiguration::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    SamplerConfig::GetBytes(bytes);
    // The order must match kVersionByte to kZonesByte, by which the byte constructor finds the
    // fields again.
    bytes.insert(bytes.end(), {tofVersion, sensorCount, interlacingFactor, zones});
}

std::wstring TOFConfiguration::ToString() const
{
    return tofForm().Write(*this, SamplerConfig::ToString());
}

std::wstring TOFConfiguration::ToSimpleString(unsigned short globalRate) const
{
    const wchar_t* layout = zones == kZones4x4 ? L"4x4" : zones == kZones8x8 ? L"8x8" : L"unknown";
    return L"  ToF: " + SamplerConfig::ToSimpleString(globalRate) + L", Number of sensors: " +
           std::to_wstring(sensorCount) + L", Zones: " + layout + L"\n";
}

boost::program_options::options_description TOFConfiguration::GetOptionDescription()
{
    return text::Recaption("TOFConfiguration (id=10) allowed options", tofForm().Describe());
}

std::pair<unsigned, Channel> TOFConfiguration::GetChannel() const
{
    // With a zone code other than 0 or 1 the zones per sensor are not known, and the bare sensor
    // count stands.
    unsigned values = sensorCount;
    if (zones == kZones4x4 || zones == kZones8x8) {
        const unsigned perSensor = zones == kZones4x4 ? 16 : 64;
        // Zero is tested first because the share below divides by the factor. For 5 sensors of 16
        // zones read in 3 turns the share is (80 + 2) / 3 = 27 values.
        if (interlacingFactor == 0) {
            values = sensorCount * perSensor;
        } else if (interlacingFactor < sensorCount) {
            // A share of the sensors per sample, rounded up.
            values = (sensorCount * perSensor + interlacingFactor - 1) / interlacingFactor;
        } else {
            // With as many turns as sensors, or more, a sample still holds one whole sensor. The
            // share formula would go below that: 2 sensors of 16 zones in 4 turns would give 8
            // values instead of 16.
            values = perSensor;
        }
    }
    return axis::MakeChannel(*this, CONFIG_OTHER_AXIS, OTHER_VL53L8CX, {}, values, GetRangeFactor());
}

double TOFConfiguration::GetRangeFactor() const { return info().rangeFactor; }

std::uint32_t TOFConfiguration::GetResolution() const { return info().resolution; }

std::uint32_t TOFConfiguration::GetMaxRate() const { return info().maxRate; }

}  // namespace tavorin
