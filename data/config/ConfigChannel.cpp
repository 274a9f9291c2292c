/*
 * Describes one channel of the sample stream: it computes how many bytes a sample takes, compares
 * channels and converts them to and from text. A channel built from settings gets its resolution
 * from the sensor tables and a neutral factor of 1.0 per value, while one built from text goes
 * through the form alone. The form handles plain numbers by itself and hands the factor list to a
 * pair of helper functions. Those helpers depend on the value count, which therefore stands before
 * the factors in the form.
 */
#include "data/config/ConfigChannel.h"

#include <bitset>
#include <cwchar>

#include "data/SensorInfo.h"
#include "data/TextForm.h"

namespace tavorin {
namespace {

// No sensor record streams anywhere near this many values per sample.
constexpr unsigned kMaxValues = 65535;

// Writes the list as one quoted item with commas between the factors, so 0.5 and 0.25 become
// "0.5,0.25". An empty list gives an empty pair of quotes.
void writeFactors(std::wostream& out, const Channel& channel)
{
    out << L'"';
    for (std::size_t i = 0; i < channel.conversionFactors.size(); ++i) {
        out << (i == 0 ? L"" : L",") << channel.conversionFactors[i];
    }
    out << L'"';
}

// Comma-separated factors; a piece without a number reads as 0, and missing
// factors up to nValues are 1.
void readFactors(Channel& channel, const std::string& text)
{
    // The text replaces the whole list instead of adding to it.
    channel.conversionFactors.clear();
    for (const auto& piece : utils::splitCommandLine(utils::str2wstr(text), L',')) {
        // Parsing stops at the first character that cannot belong to the number, so a piece such
        // as 2.5x reads as 2.5.
        channel.conversionFactors.push_back(std::wcstod(piece.c_str(), nullptr));
    }
    // Needs nValues to be set already. With nValues 3 and the text 0.5,2 the list becomes 0.5, 2,
    // 1; factors beyond nValues are kept, not trimmed.
    while (channel.conversionFactors.size() < channel.nValues) {
        channel.conversionFactors.push_back(1.0);
    }
}

const text::Form<Channel>& configChannelForm()
{
    static const text::Form<Channel> form{"Channel", {
        text::Unsigned("wordSize", &Channel::wordSize, 16, "").Cut(),
        text::Unsigned("sensorResolution", &Channel::sensorResolution, 16, "").Cut(),
        // Bounded so that a wild count cannot make the factor list exhaust memory.
        text::Unsigned("nValues", &Channel::nValues, 1, {0, kMaxValues}, ""),
        text::Unsigned("configType", &Channel::configType, 24, ""),
        text::Unsigned("instanceMask", &Channel::instanceMask, 0, "").Cut(),
        text::Unsigned("sensorID", &Channel::sensorID, 0, "").Cut(),
        text::Unsigned("disabledAxes", &Channel::disabledAxes, 0, "").Cut(),
        text::Unsigned("modulo", &Channel::modulo, 1, ""),
        text::Unsigned("dataType", &Channel::dataType, 0, ""),
        // Only the low 8 bits of the fraction count are kept.
        text::Custom<Channel, unsigned>(
            "fixedPointQ", 11, "",
            [](std::wostream& out, const Channel& channel) { out << channel.fixedPointQ; },
            [](Channel& channel, const unsigned& value) { channel.fixedPointQ = value & 0xFF; }),
        text::Custom<Channel, std::string>("conversionFactors", "", "", writeFactors, readFactors),
    }};
    return form;
}

// Looks the resolution up by sensor for triple, single and other axis records. Quad and dual axis
// records have a fixed 16, and for the remaining kinds the whole word counts as significant.
std::uint8_t resolutionFor(ConfigType configType, std::uint8_t sensorID, std::uint8_t wordSize)
{
    switch (configType) {
    case CONFIG_TRIPLE_AXIS:
        return static_cast<std::uint8_t>(TripleSensorInfo(sensorID, 0).resolution);
    case CONFIG_SINGLE_AXIS:
        return static_cast<std::uint8_t>(SingleSensorInfo(sensorID).resolution);
    case CONFIG_QUAD_AXIS:
    case CONFIG_DUAL_AXIS:
        return 16;
    case CONFIG_OTHER_AXIS:
        return static_cast<std::uint8_t>(OtherSensorInfo(sensorID, 0).resolution);
    default:
        return wordSize;
    }
}

}  // namespace

// The resolution is worked out from the arguments, not passed in. Modulo, data type and fraction
// count keep the defaults from the class.
Channel::Channel(std::uint8_t wordSize, unsigned nValues, ConfigType configType, std::uint8_t instanceMask,
                 std::uint8_t sensorID, std::uint8_t disabledAxes)
    : wordSize(wordSize), nValues(nValues), configType(configType), instanceMask(instanceMask),
      sensorID(sensorID), disabledAxes(disabledAxes),
      sensorResolution(resolutionFor(configType, sensorID, wordSize)), conversionFactors(nValues, 1.0)
{
}

Channel::Channel(const std::wstring& text) { configChannelForm().Read(text, *this, TAVORIN_HERE); }

// Counts the values left after the disabled ones and packs them without gaps. Three 16-bit values
// with disabledAxes 0x02 leave two values, 32 bits, 4 bytes.
unsigned Channel::Size() const
{
    const auto disabled = static_cast<std::uint32_t>(std::bitset<8>(disabledAxes).count());
    // More disabled bits than values leaves nothing in the stream.
    const std::uint32_t present = nValues > disabled ? nValues - disabled : 0;
    const std::uint32_t bits = present * wordSize;
    // A partly filled last byte counts as a whole one: three 12-bit values are 36 bits and take 5
    // bytes. An IMA channel takes one byte more than its values need.
    return bits / 8 + (bits % 8 != 0 ? 1 : 0) + (configType == CONFIG_IMA ? 1 : 0);
}

// Factors are compared exactly and in order, so two channels whose factors differ only by rounding
// are unequal.
bool Channel::operator==(const Channel& other) const
{
    return wordSize == other.wordSize && nValues == other.nValues && configType == other.configType &&
           instanceMask == other.instanceMask && sensorID == other.sensorID &&
           disabledAxes == other.disabledAxes && modulo == other.modulo &&
           sensorResolution == other.sensorResolution && dataType == other.dataType &&
           fixedPointQ == other.fixedPointQ && conversionFactors == other.conversionFactors;
}

std::wstring Channel::ToString() const { return configChannelForm().Write(*this); }

boost::program_options::options_description Channel::GetOptionDescription() { return configChannelForm().Describe(); }

}  // namespace tavorin
