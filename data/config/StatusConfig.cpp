/*
 * Converts a status record between its six bytes, its text form and the settings object, and
 * describes the channel that carries the readings. The byte constructor and GetBytes share the
 * byte positions, flag list and version shift declared at the top, so a change to one of them
 * moves both directions together. Text reading, writing, bounds and option descriptions go through
 * one statically held form. GetChannel derives the sample layout from the version and channel
 * number held in the object.
 */
#include "data/config/StatusConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/TransformSample.h"
#include "data/config/FlagBits.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

// Bytes 4-5 are reserved. The flags from bit 0, not in the order the fields
// are declared.
constexpr unsigned kStatusFlagsByte = 0;
constexpr unsigned kStatusChannelByte = 1;
constexpr unsigned kIntervalByte = 2;
// A flag's place in this list is its bit number: battery 0, power input 1, temperature 2, power
// consumption 3. Reordering the list changes the record's bytes.
constexpr bool StatusConfig::*kStatusFlags[] = {
    &StatusConfig::enableBattery,
    &StatusConfig::enablePowerInput,
    &StatusConfig::enableTemperature,
    &StatusConfig::enablePowerConsumption,
};
constexpr unsigned kVersionShift = 5;
constexpr unsigned kVersionMask = 0x07;
constexpr unsigned kHighestVersion = STATUS_CONFIG_V1;

const text::Form<StatusConfig>& statusForm()
{
    using S = StatusConfig;
    static const text::Form<S> form{"StatusConfig", {
        text::Flag("enableBattery", &S::enableBattery, true,
                   "Automatically append battery status readings to the sensor data stream"),
        text::Flag("enablePowerInput", &S::enablePowerInput, true,
                   "Automatically append power input status readings to the sensor data stream"),
        text::Flag("enableTemperature", &S::enableTemperature, true,
                   "Automatically append temperature status readings to the sensor data stream"),
        text::Flag("enablePowerConsumption", &S::enablePowerConsumption, true,
                   "Automatically append power consumption status readings to the sensor data stream"),
        text::Unsigned("statusVersion", &S::statusVersion, 0, {0, 8}, "Version of the status configuration"),
        text::Unsigned("samplingChannel", &S::samplingChannel, 3, {0, 127}, "Sampling channel to use"),
        text::Unsigned("interval", &S::interval, 10, {1, 60}, "Interval in seconds (default 10, min 1, max 60)"),
    }};
    return form;
}

}  // namespace

StatusConfig::StatusConfig(const unsigned char* bytes) : LegacyConfig(bytes)
{
    flags::Unpack(bytes[kStatusFlagsByte], *this, kStatusFlags);
    // The byte is unsigned, so the shift leaves bits 5 to 7 as a value from 0 to 7 without a mask:
    // 0x2F gives version 1.
    statusVersion = static_cast<StatusConfigVersion>(bytes[kStatusFlagsByte] >> kVersionShift);
    checkRecordVersion("status", statusVersion, kHighestVersion, TAVORIN_HERE);
    samplingChannel = bytes[kStatusChannelByte];
    interval = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kIntervalByte, 16));
}

StatusConfig::StatusConfig(const std::wstring& text) : LegacyConfig(text) { statusForm().Read(text, *this, TAVORIN_HERE); }

void StatusConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The record goes behind whatever the vector already holds. Growing it with zeros also settles
    // bytes 4 and 5, which nothing below writes.
    const std::size_t start = bytes.size();
    bytes.resize(start + GetLength(), 0);
    // Taken after the resize, which may move the vector's storage.
    unsigned char* out = bytes.data() + start;

    // The mask keeps the version within its three bits, clear of the other record bytes' values.
    // All four flags with version 1 give 0x0F | 0x20 = 0x2F.
    out[kStatusFlagsByte] =
        static_cast<unsigned char>(flags::Pack(*this, kStatusFlags) | (statusVersion & kVersionMask) << kVersionShift);
    out[kStatusChannelByte] = samplingChannel;
    utils::setUnsigned(out + kIntervalByte, interval, 16);
}

std::wstring StatusConfig::ToString() const { return statusForm().Write(*this); }

// The byte constructor puts no range on the interval, so an object can hold 61 seconds, which lies
// outside the form's 1 to 60.
text::Bounds StatusConfig::TextBounds(std::string& refusal) const { return statusForm().Inside(*this, refusal); }

std::pair<unsigned int, Channel> StatusConfig::GetChannel() const
{
    Channel channel(0, 0, CONFIG_STATUS, 0, 0, 0);
    // The factors are set for both versions; the word size, value count and data type below are
    // set for version 0.
    channel.conversionFactors = TransformSample::GetStatusConversionValues(statusVersion);
    // Version 1 items carry their own measurement ids: the channel only lends
    // them its factors, indexed by id.
    if (statusVersion == STATUS_CONFIG_V0) {
        channel.wordSize = 8;
        channel.nValues = 3;
        channel.dataType = 1;
    }
    return announceChannel(samplingChannel, channel, TAVORIN_HERE);
}

boost::program_options::options_description StatusConfig::GetOptionDescription() { return statusForm().Describe(); }

}  // namespace tavorin
