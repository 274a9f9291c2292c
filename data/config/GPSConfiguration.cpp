/*
 * Converts a GNSS receiver's settings between public fields, the bytes of a descriptor payload and
 * a command-line text, and works out the channel its samples arrive on. Reading and writing bytes
 * share one set of offsets and flag lists, so an edit there moves both directions together. In
 * both, the base class handles the sampling part first, and adoptMod then decides where the
 * settings start. The text direction runs through a single form holding keys, defaults and help.
 * Channel, rate, resolution and range factor are computed from the current fields on each call,
 * nothing is cached.
 */
#include "data/config/GPSConfiguration.h"


#include "data/Bytes.h"
#include "data/SensorInfo.h"
#include "data/TextForm.h"
#include "data/config/FlagBits.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

// Used both for the lookup in infoOf and for the channel, so the range factor and the samples
// refer to the same sensor.
constexpr std::uint8_t kSensorID = 2;
constexpr unsigned kGPSMaxVersion = 1;

// Sampling block; with adoptMod a 32-bit modulus follows it.
constexpr unsigned kGPSWordSizeByte = 4;
// The modulus starts right behind the 5-byte block: with adoptMod it fills bytes 5 to 8 and the
// settings start at byte 9, otherwise at byte 5.
constexpr unsigned kGPSModulusByte = 5;
constexpr unsigned kBlockSize = 5;
constexpr unsigned kModulusSize = 4;
constexpr unsigned kBlockSizeWithModulus = kBlockSize + kModulusSize;

// Settings, from the first byte behind the block.
constexpr unsigned kSettingsSize = 27;
// Offsets count from the start of the settings, not of the block. Bytes 22, 23 and 26 have no
// name: reading skips them and writing leaves them 0.
constexpr unsigned kVersionByte = 0;
constexpr unsigned kTypeByte = 1;
constexpr unsigned kOnTimeByte = 2;
constexpr unsigned kMaxOffTimeByte = 6;
constexpr unsigned kMaxSearchTimeByte = 10;
constexpr unsigned kElevationMaskByte = 14;
constexpr unsigned kPowerMaskByte = 16;
constexpr unsigned kPushToFixByte = 17;
constexpr unsigned kModeFlagsByte = 21;
constexpr unsigned kOutputFlagsByte = 24;
constexpr unsigned kErrorFlagsByte = 25;

using G = GPSConfiguration;

// Flags in bit order 0, 1, ...
constexpr bool G::*kModeFlags[] = {
    &G::enableAdaptiveTricklePower, &G::enablePushToFix,     &G::enableStaticNavigation, &G::enableTrackSmoothing,
    &G::enableSystemGPS,            &G::enableSystemGlonass, &G::enableSystemGalileo,    &G::enableSystemBeidou,
};
// A flag's position in its list is its bit number, so inserting or reordering entries changes the
// byte form.
constexpr bool G::*kOutputFlags[] = {
    &G::enableUTC, &G::enableLatLon, &G::enableAltEllipsoid, &G::enableAltMSL,
    &G::enableSOG, &G::enableCOG,    &G::enableSvsInFix,     &G::enableHDOP,
};
// With four entries, only bits 0 to 3 of the error byte correspond to fields.
constexpr bool G::*kErrorFlags[] = {&G::enableEHPE, &G::enableEVPE, &G::enableETE, &G::enableEHVE};

// Bytes of the sample stream each part of a GNSS sample takes.
constexpr unsigned kAlwaysPresent = 1;
// The pointer to member lets one loop in GetChannel test every flag.
struct SampleField {
    bool G::*flag;
    unsigned size;
};
// A new output or error flag needs an entry here as well as in its bit list, or GetChannel counts
// too few bytes. The order is free, because the sizes are only added up.
constexpr SampleField kSampleFields[] = {
    {&G::enableUTC, 8},      {&G::enableLatLon, 8}, {&G::enableAltEllipsoid, 4}, {&G::enableAltMSL, 4},
    {&G::enableSOG, 2},      {&G::enableCOG, 2},    {&G::enableSvsInFix, 1},     {&G::enableHDOP, 1},
    {&G::enableEHPE, 4},     {&G::enableEVPE, 4},   {&G::enableETE, 4},          {&G::enableEHVE, 2},
};
// The first receiver reports the horizontal position error in 4 bytes, the
// others in 8.
constexpr unsigned kWideEHPEExtra = 4;

// Built on the first call and then shared by reading, writing and the option description, so a key
// added here appears in all three.
const text::Form<GPSConfiguration>& gpsForm()
{
    static const text::Form<G> form{"GPSConfiguration", {
        text::Unsigned("gpsVersion", &G::gpsVersion, 0, "version of the configuration").Cut(),
        text::Unsigned("gpsType", &G::gpsType, 0, "GPS hardware type (0 = org1410, 1 = org1510, 2 = cam-m8q"),
        text::Signed("onTime", &G::onTime, 0, "tracking period (ms) (200 - 900)"),
        text::Unsigned("maxOffTime", &G::maxOffTime, 0, "sleep time (ms)"),
        text::Unsigned("maxSearchTime", &G::maxSearchTime, 0, "search time (ms)"),
        text::Signed("elevationMask", &G::elevationMask, 0, "minimum angle above horizon in 10th degree (-200 to 900)")
            .Cut(),
        text::Unsigned("powerMask", &G::powerMask, 0, "minimum signal power in dBHz (20 - 50)").Cut(),
        text::Unsigned("pushToFixPeriod", &G::pushToFixPeriod, 0,
                       "number of seconds in a push-to-fix cycle (10 - 7200)"),
        text::Flag("enableAdaptiveTricklePower", &G::enableAdaptiveTricklePower, false,
                   "enable Adaptive Trickle Power mode"),
        text::Flag("enablePushToFix", &G::enablePushToFix, false, "enable Push-to-Fix power-mode"),
        text::Flag("enableStaticNavigation", &G::enableStaticNavigation, false, "enable static navigation"),
        text::Flag("enableTrackSmoothing", &G::enableTrackSmoothing, false, "enable track smoothing"),
        text::Flag("enableSystemGPS", &G::enableSystemGPS, false, "enable GPS (ignored when gpsType=0)"),
        text::Flag("enableSystemGlonass", &G::enableSystemGlonass, false, "enable Glonass (ignored when gpsType=0)"),
        text::Flag("enableSystemGalileo", &G::enableSystemGalileo, false, "enable Galileo (ignored when gpsType=0)"),
        text::Flag("enableSystemBeidou", &G::enableSystemBeidou, false, "enable Beidou (ignored when gpsType=0)"),
        text::Flag("enableUTC", &G::enableUTC, false, "enable UTC date and time"),
        text::Flag("enableLatLon", &G::enableLatLon, false, "enable latitude and longitude"),
        text::Flag("enableAltEllipsoid", &G::enableAltEllipsoid, false, "enable altitude from ellipsoid"),
        text::Flag("enableAltMSL", &G::enableAltMSL, false, "enable altitude from mean sea level"),
        text::Flag("enableSOG", &G::enableSOG, false, "enable speed over ground"),
        text::Flag("enableCOG", &G::enableCOG, false, "enable course over ground"),
        text::Flag("enableSvsInFix", &G::enableSvsInFix, false, "enable number of space vehicles used in fix"),
        text::Flag("enableHDOP", &G::enableHDOP, false, "enable horizontal dilution of precision"),
        text::Flag("enableEHPE", &G::enableEHPE, false, "enable estimated horizontal position error"),
        text::Flag("enableEVPE", &G::enableEVPE, false, "enable estimated vertical position error"),
        text::Flag("enableETE", &G::enableETE, false, "enable estimated time error"),
        text::Flag("enableEHVE", &G::enableEHVE, false, "enable estimated horizontal velocity error"),
    }, &SamplerConfig::GetOptionDescription};
    return form;
}

// Looks up range factor, resolution and maximum rate by receiver type; the three getters at the
// end each return one of them.
OtherSensorInfo infoOf(std::uint32_t gpsType)
{
    // The lookup takes a byte while gpsType has 32 bits. Without the clamp, type 256 would wrap to
    // 0 and pass for the first receiver; with it, 256 becomes 255.
    return OtherSensorInfo(kSensorID, static_cast<std::uint8_t>(gpsType > 0xFF ? 0xFF : gpsType));
}

}  // namespace

// The length check runs inside the base initializer, so it comes before any read. It allows for
// the 4-byte modulus, since adoptMod is known only after the base has read its block.
GPSConfiguration::GPSConfiguration(const unsigned char* data, unsigned offset, unsigned length)
    : SamplerConfig(data + offset, CheckedPayloadLength(data, offset, length, kModulusSize, kSettingsSize,
                                                        "GPSConfiguration payload too small"))
{
    const unsigned char* block = data + offset;
    const unsigned char* settings = block + (adoptMod ? kBlockSizeWithModulus : kBlockSize);
    if (adoptMod) {
        // Replaces whatever modulus the base took from the block, because this payload carries it
        // in 32 bits.
        mod = utils::getUnsigned(block + kGPSModulusByte, 32);
    }
    gpsVersion = settings[kVersionByte];
    // Throwing here abandons the construction, so no object with an unsupported version ever
    // reaches a caller.
    checkRecordVersion("GPS", static_cast<unsigned>(gpsVersion), kGPSMaxVersion, TAVORIN_HERE);
    gpsType = settings[kTypeByte];
    onTime = utils::getSigned(settings + kOnTimeByte, 32);
    maxOffTime = utils::getUnsigned(settings + kMaxOffTimeByte, 32);
    maxSearchTime = utils::getUnsigned(settings + kMaxSearchTimeByte, 32);
    // Only 16 bits are read, so the cast loses nothing; -200, or 20 degrees below the horizon, is
    // 0xFF38 in that width.
    elevationMask = static_cast<std::int16_t>(utils::getSigned(settings + kElevationMaskByte, 16));
    powerMask = settings[kPowerMaskByte];
    pushToFixPeriod = utils::getUnsigned(settings + kPushToFixByte, 32);
    // Bit n sets the n-th field of the list: a mode byte of 0x12 has bits 1 and 4, which turns on
    // enablePushToFix and enableSystemGPS.
    flags::Unpack(settings[kModeFlagsByte], *this, kModeFlags);
    flags::Unpack(settings[kOutputFlagsByte], *this, kOutputFlags);
    flags::Unpack(settings[kErrorFlagsByte], *this, kErrorFlags);
}

// One text carries both the sampling keys and the receiver's keys: the base takes its share first,
// then the form fills the fields of this class.
GPSConfiguration::GPSConfiguration(const std::wstring& text) : SamplerConfig(text)
{
    gpsForm().Read(text, *this, TAVORIN_HERE);
}

// The descriptor offset is not needed, as every position is counted from the end that `bytes` had
// on entry.
void GPSConfiguration::GetBytes(std::vector<unsigned char>& bytes, std::uint64_t /*descriptorOffset*/) const
{
    const std::size_t block = bytes.size();
    SamplerConfig::GetBytes(bytes);
    // The receiver's values have fixed sizes: no word size travels.
    bytes[block + kGPSWordSizeByte] = 0;
    const std::size_t start = block + (adoptMod ? kBlockSizeWithModulus : kBlockSize);
    // Sets the final size whatever length the base block had, and zeroes the added bytes. It has
    // to precede the pointers taken below, because growing a vector may move its storage.
    bytes.resize(start + kSettingsSize, 0);
    if (adoptMod) {
        // Written after the base block and the resize, so the 32-bit value overlays anything the
        // base put at these positions.
        utils::setUnsigned(bytes.data() + block + kGPSModulusByte, mod, 32);
    }
    unsigned char* settings = bytes.data() + start;
    settings[kVersionByte] = static_cast<unsigned char>(gpsVersion);
    settings[kTypeByte] = static_cast<unsigned char>(gpsType);
    utils::setSigned(settings + kOnTimeByte, onTime, 32);
    utils::setUnsigned(settings + kMaxOffTimeByte, maxOffTime, 32);
    utils::setUnsigned(settings + kMaxSearchTimeByte, maxSearchTime, 32);
    utils::setSigned(settings + kElevationMaskByte, elevationMask, 16);
    settings[kPowerMaskByte] = powerMask;
    utils::setUnsigned(settings + kPushToFixByte, pushToFixPeriod, 32);
    settings[kModeFlagsByte] = flags::Pack(*this, kModeFlags);
    settings[kOutputFlagsByte] = flags::Pack(*this, kOutputFlags);
    settings[kErrorFlagsByte] = flags::Pack(*this, kErrorFlags);
}

std::wstring GPSConfiguration::ToString() const
{
    return gpsForm().Write(*this, SamplerConfig::ToString());
}

// Reports the sampling part and the eight output flags; power modes, satellite systems and error
// estimates are not included.
std::wstring GPSConfiguration::ToSimpleString(unsigned short globalRate) const
{
    return L"  GPS: " + SamplerConfig::ToSimpleString(globalRate) +
           L", UTC Date Time: " + utils::boolToYesNo(enableUTC) +
           L", latitude Longitude: " + utils::boolToYesNo(enableLatLon) +
           L", Altitude Ellipsoid: " + utils::boolToYesNo(enableAltEllipsoid) +
           L", Altitude Mean Sea Level: " + utils::boolToYesNo(enableAltMSL) +
           L", Speed over Ground: " + utils::boolToYesNo(enableSOG) +
           L", Course Over Ground: " + utils::boolToYesNo(enableCOG) +
           L", Satellites used in Fix: " + utils::boolToYesNo(enableSvsInFix) +
           L", Horizontal Dilution of Precision: " + utils::boolToYesNo(enableHDOP) + L"\n";
}

boost::program_options::options_description GPSConfiguration::GetOptionDescription()
{
    return text::Recaption("GPSConfiguration (id=2) allowed options", gpsForm().Describe());
}

// Sums the sample size in bytes and describes it as that many 8-bit values. With the default
// fields this gives 1 + 8 + 8 + 4 + 2 + 2 + 1 + 1 = 27.
std::pair<unsigned, Channel> GPSConfiguration::GetChannel() const
{
    unsigned values = kAlwaysPresent;
    for (const SampleField& field : kSampleFields) {
        values += this->*field.flag ? field.size : 0;
    }
    // The short 4-byte error needs both version 0 and the first receiver type. The same type under
    // version 1 counts 8 bytes, so turning on enableEHPE takes the default 27 to 35, against 31
    // for version 0.
    if (enableEHPE && !(gpsVersion == 0 && gpsType == GPS_ORG1410)) {
        values += kWideEHPEExtra;
    }
    Channel channel(8, values, CONFIG_OTHER_AXIS, instanceMask, kSensorID, 0);
    channel.dataType = 1;
    // Every byte gets the same factor, so the list has to be as long as the value count.
    channel.conversionFactors.assign(values, GetRangeFactor());
    TAVORIN_LOG(1, unsigned{samplingChannel} << L" => " << channel.ToString());
    return {samplingChannel, channel};
}

double GPSConfiguration::GetRangeFactor() const { return infoOf(gpsType).rangeFactor; }

std::uint32_t GPSConfiguration::GetResolution() const { return infoOf(gpsType).resolution; }

std::uint32_t GPSConfiguration::GetMaxRate() const { return infoOf(gpsType).maxRate; }

}  // namespace tavorin
