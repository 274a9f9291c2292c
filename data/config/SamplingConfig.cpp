/*
 * Converts the sampling flags and the modulus of a sensor record between bytes, text keys and a
 * readable summary. Reading bytes goes through one constructor that is told which form to expect,
 * while writing picks the form from GetConfigType(). Text reading, text writing, bounds and option
 * help share the one table in samplingForm(). The heartbeat and temperature classes put their own
 * class word or caption on what the base returns.
 */
#include "data/config/SamplingConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/FlagBits.h"

namespace tavorin {
namespace {

// Byte 0 holds the flags; byte 1 is reserved; bytes 2-3 the modulus.
constexpr unsigned kSamplingFlagsByte = 0;
constexpr unsigned kSamplingModulusByte = 2;
// Unpack and Pack share this table, and it names no bit numbers, so the order of the entries is
// what ties a flag to its bit. Reordering it would change the byte form.
constexpr bool SamplingConfig::*kSamplingFlags[] = {
    &SamplingConfig::enableSampling,
    &SamplingConfig::enableTransmit,
    &SamplingConfig::enableLogging,
    &SamplingConfig::adoptMod,
};

const text::Form<SamplingConfig>& samplingForm()
{
    static const text::Form<SamplingConfig> form{"SamplingConfig", {
        text::Flag("enableSampling", &SamplingConfig::enableSampling, true, "enable sampling"),
        text::Flag("enableTransmit", &SamplingConfig::enableTransmit, true, "enable transmission"),
        text::Flag("enableLogging", &SamplingConfig::enableLogging, false, "enable logging"),
        text::Flag("adoptMod", &SamplingConfig::adoptMod, false, "adopt modulus"),
        text::Unsigned("mod", &SamplingConfig::mod, 1, "modulus"),
    }};
    return form;
}

}  // namespace

SamplingConfig::SamplingConfig(const unsigned char* bytes) : SamplingConfig(bytes, Form::WithModulus) {}

// `bytes` comes without a length, so the caller must make sure that the 4 or 2 bytes of the form
// are there. The form is a parameter because GetConfigType() does not reach the derived class's
// override while this base is being constructed. With FlagsOnly `mod` keeps its initial 1.
SamplingConfig::SamplingConfig(const unsigned char* bytes, Form form) : LegacyConfig(bytes)
{
    flags::Unpack(bytes[kSamplingFlagsByte], *this, kSamplingFlags);
    if (form == Form::WithModulus) {
        mod = utils::getUnsigned(bytes + kSamplingModulusByte, 16);
    }
}

SamplingConfig::SamplingConfig(const std::wstring& text) : LegacyConfig(text)
{
    samplingForm().Read(text, *this, TAVORIN_HERE);
}

void SamplingConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const ConfigType type = GetConfigType();
    const bool flagsOnly = type == CONFIG_HEARTBEAT || type == CONFIG_TEMPERATURE;
    const std::size_t start = bytes.size();
    // The zero fill gives the reserved byte 1 its value. `out` is taken only after the resize,
    // which may move the buffer.
    bytes.resize(start + (flagsOnly ? 2 : 4), 0);
    unsigned char* out = bytes.data() + start;

    out[kSamplingFlagsByte] = flags::Pack(*this, kSamplingFlags);
    if (!flagsOnly) {
        // A modulus of 70000 goes out as 70000 - 65536 = 4464.
        utils::setUnsigned(out + kSamplingModulusByte, mod, 16);
    }
}

std::wstring SamplingConfig::ToString() const { return samplingForm().Items(*this); }

text::Bounds SamplingConfig::TextBounds(std::string& refusal) const { return samplingForm().Inside(*this, refusal); }

std::wstring SamplingConfig::ToSimpleString(unsigned short globalFrequency) const
{
    return L"Enabled: " + utils::boolToYesNo(enableSampling) +
           L", Transmit Data: " + utils::boolToYesNo(enableTransmit) +
           L", Log to Flash: " + utils::boolToYesNo(enableLogging) +
           L", Sampling Rate: " + utils::sampleRateToString(globalFrequency, mod) + L" Hz";
}

boost::program_options::options_description SamplingConfig::GetOptionDescription() { return samplingForm().Describe(); }

std::wstring HeartBeatConfig::ToString() const { return L"HeartBeatConfig" + SamplingConfig::ToString(); }

boost::program_options::options_description HeartBeatConfig::GetOptionDescription()
{
    return text::Describe("HeartBeatConfig", SamplingConfig::GetOptionDescription());
}

std::wstring TemperatureConfig::ToString() const { return L"TemperatureConfig" + SamplingConfig::ToString(); }

boost::program_options::options_description TemperatureConfig::GetOptionDescription()
{
    return text::Describe("TemperatureConfig", SamplingConfig::GetOptionDescription());
}

}  // namespace tavorin
