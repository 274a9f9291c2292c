/*
 * Translates an ADC2 record between its wire bytes, its option text and its fields. The binary
 * constructor walks the record entry by entry, picks the descriptor class by the leading type byte
 * and lets it decode itself; GetBytes goes the other way and sets the total length last. Text runs
 * through two shared forms, one for groups and one for inputs, which also supply the help and the
 * bounds check. Groups and inputs sit in separate lists and are tied together just by their
 * samplingChannel, which GetChannelMap matches.
 */
#include "data/config/ADC2Config.h"

#include <exception>
#include <sstream>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/RecordFields.h"
#include "data/config/SamplerConfig.h"

namespace tavorin {
namespace {

constexpr unsigned kSupportedRevision = 0;
constexpr std::uint8_t kGroupType = 0;
constexpr std::uint8_t kInputType = 1;

// Group entry.
constexpr unsigned kTypeByte = 0;
// Both entry kinds keep their flags in byte 1 but use different bits: a group takes bits 0-3, an
// input bits 4-5.
constexpr unsigned kADC2FlagByte = 1;
constexpr unsigned kGroupChannelByte = 2;
// Two bytes wide, so bytes 3-4; the reserved value at 6-7 then completes the 8 bytes of
// ADCGroupDescriptor::kSize.
constexpr unsigned kADC2ModulusByte = 3;
constexpr unsigned kADC2WordSizeByte = 5;
constexpr unsigned kGroupReservedByte = 6;
constexpr unsigned char kADC2EnableSamplingBit = 0x01;
constexpr unsigned char kADC2EnableTransmitBit = 0x02;
constexpr unsigned char kADC2EnableLoggingBit = 0x04;
constexpr unsigned char kADC2AdoptModBit = 0x08;

// Input entry.
constexpr unsigned kInputChannelByte = 2;
constexpr unsigned kPositionByte = 3;
constexpr unsigned kIndexByte = 4;
// Offset, scale and reserved take three bytes each and the mode two: 5-7, 8-10, 11-12 and 13-15,
// which ends the entry at ADCInputDescriptor::kSize.
constexpr unsigned kOffsetByte = 5;
constexpr unsigned kScaleByte = 8;
constexpr unsigned kModeByte = 11;
constexpr unsigned kInputReservedByte = 13;
constexpr unsigned char kADC2AdoptOffsetBit = 0x10;
constexpr unsigned char kADC2AdoptScaleBit = 0x20;
// A raw value of 2048 is a scale of 1.0; signed 24 bits therefore span -4096 to just under 4096.
constexpr int kADC2ScaleFractionBits = 11;

// Built on the first call and then shared by reading, writing, help and bounds check. The defaults
// here are those of the text form: samplingChannel is 0, for example, where a default-constructed
// group holds 255.
const text::Form<ADCGroupDescriptor>& groupForm()
{
    using G = ADCGroupDescriptor;
    // The type item can be given in text but is left out when writing. It has no effect on the
    // bytes either, since GetBytes writes the constant kGroupType.
    static const text::Form<G> form{"ADCGroupDescriptor", {
        text::Unsigned("type", &G::type, 0, "ADC Descriptor type, 0:group, 1:input").WrittenWhen([](const G&) {
            return false;
        }),
        text::Flag("enableSampling", &G::enableSampling, true, "enable sampling"),
        text::Flag("enableTransmit", &G::enableTransmit, true, "enable transmission"),
        text::Flag("enableLogging", &G::enableLogging, false, "enable logging"),
        text::Flag("adoptMod", &G::adoptMod, false, "adopt modulus"),
        text::Unsigned("mod", &G::mod, 1, "modulus").Cut(),
        text::Unsigned("samplingChannel", &G::samplingChannel, 0, "Sampling channel to (re)use").Cut(),
        text::Unsigned("wordSize", &G::wordSize, 0, "Size of individual value").Cut(),
        text::Unsigned("reserved", &G::reserved, 0, "Reserved value").Cut(),
    }};
    return form;
}

const text::Form<ADCInputDescriptor>& inputForm()
{
    using I = ADCInputDescriptor;
    // As with groups, the type is accepted but not written, and GetBytes ignores the field.
    static const text::Form<I> form{"ADCInputDescriptor", {
        text::Unsigned("type", &I::type, 1, "ADC Descriptor type, 0:group, 1:input").WrittenWhen([](const I&) {
            return false;
        }),
        text::Unsigned("samplingChannel", &I::samplingChannel, 0, "Sampling channel to (re)use").Cut(),
        text::Unsigned("channelPosition", &I::channelPosition, 0, "Position in channel, e.g. the axis number").Cut(),
        text::Unsigned("inputADCIndex", &I::inputADCIndex, 0, "Index of ADC input").Cut(),
        text::Flag("adoptScale", &I::adoptScale, false, "adopt scale"),
        text::Float("scale", &I::scale, 1.0f, "scale for this input"),
        text::Flag("adoptOffset", &I::adoptOffset, false, "adopt offset"),
        text::Signed("offset", &I::offset, 0, "offset for this input"),
        text::Unsigned("mode", &I::mode, 0, "mode for this input, 0:single ended, 1:differential, 2:digital"),
        text::Unsigned("reserved", &I::reserved, 0, "Reserved value"),
    }};
    return form;
}

// Every element of a list is tried; the failures' texts are collected.
template <class Entry>
void readEntries(const boost::program_options::variables_map& values, const char* key, const wchar_t* name,
                 std::vector<Entry>& entries, std::string& errors)
{
    // An absent list is valid and leaves the entries empty. Without this return, as() on the
    // missing value would throw boost::bad_any_cast.
    if (values.count(key) == 0) {
        return;
    }
    for (const std::string& element : values[key].as<std::vector<std::string>>()) {
        const std::wstring text = utils::str2wstr(element);
        try {
            // Constructs the descriptor from its text in place. If that constructor throws, the
            // vector stays as it was, so no half-read entry remains.
            entries.emplace_back(text);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, name << L" descriptor exception=" << utils::str2wstr(error.what()) << L", for arguments=\""
                                << text << L'"');
            // Collected instead of rethrown, so that the remaining elements are still parsed; the
            // ADC2Config constructor throws once both lists are done.
            errors += error.what();
        }
    }
}

// Grows the vector by one zeroed entry and returns its first byte: with 20 bytes present and a
// size of 8, the result points at byte 20. The pointer holds only until the vector grows again, so
// an entry must be filled before the next is appended.
unsigned char* appendEntry(std::vector<unsigned char>& bytes, unsigned size)
{
    bytes.resize(bytes.size() + size, 0);
    return bytes.data() + bytes.size() - size;
}

}  // namespace

// Needs 8 readable bytes and does not compare the type byte with kGroupType; ADC2Config does both
// checks beforehand. Flag bits 4-7 are ignored: a flag byte of 0x0B gives sampling, transmission
// and adoptMod, with logging off.
ADCGroupDescriptor::ADCGroupDescriptor(const unsigned char* bytes)
    : type(bytes[kTypeByte]), enableSampling((bytes[kADC2FlagByte] & kADC2EnableSamplingBit) != 0),
      enableTransmit((bytes[kADC2FlagByte] & kADC2EnableTransmitBit) != 0),
      enableLogging((bytes[kADC2FlagByte] & kADC2EnableLoggingBit) != 0), adoptMod((bytes[kADC2FlagByte] & kADC2AdoptModBit) != 0),
      samplingChannel(bytes[kGroupChannelByte]),
      mod(static_cast<std::uint16_t>(utils::getUnsigned(bytes + kADC2ModulusByte, 16))),
      wordSize(bytes[kADC2WordSizeByte]),
      reserved(static_cast<std::uint16_t>(utils::getUnsigned(bytes + kGroupReservedByte, 16)))
{
}

ADCGroupDescriptor::ADCGroupDescriptor(const std::wstring& text) { groupForm().Read(text, *this, TAVORIN_HERE); }

void ADCGroupDescriptor::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The entry comes zeroed, so the fields can be stored in any order at their fixed offsets.
    unsigned char* entry = appendEntry(bytes, kSize);
    entry[kTypeByte] = kGroupType;
    entry[kADC2FlagByte] = static_cast<unsigned char>((enableSampling ? kADC2EnableSamplingBit : 0) |
                                                  (enableTransmit ? kADC2EnableTransmitBit : 0) |
                                                  (enableLogging ? kADC2EnableLoggingBit : 0) |
                                                  (adoptMod ? kADC2AdoptModBit : 0));
    entry[kGroupChannelByte] = samplingChannel;
    utils::setUnsigned(entry + kADC2ModulusByte, mod, 16);
    entry[kADC2WordSizeByte] = wordSize;
    utils::setUnsigned(entry + kGroupReservedByte, reserved, 16);
}

std::wstring ADCGroupDescriptor::ToString() const { return groupForm().Write(L"ADCGroup", *this); }

std::wstring ADCGroupDescriptor::ToSimpleString(unsigned short globalFrequency) const
{
    return SamplingSummary(enableSampling, enableTransmit, enableLogging, globalFrequency, mod);
}

boost::program_options::options_description ADCGroupDescriptor::GetOptionDescription()
{
    return text::Recaption("ADC2Config.group allowed options", groupForm().Describe());
}

// The two adopt flags are not read and keep their initial false, so decoding a record and encoding
// it again drops an adopt request. A raw scale of 3072 becomes 3072 / 2048 = 1.5.
ADCInputDescriptor::ADCInputDescriptor(const unsigned char* bytes)
    : type(bytes[kTypeByte]), samplingChannel(bytes[kInputChannelByte]), channelPosition(bytes[kPositionByte]),
      inputADCIndex(bytes[kIndexByte]), offset(utils::getSigned(bytes + kOffsetByte, 24)),
      scale(utils::FixedPointToFloat(utils::getSigned(bytes + kScaleByte, 24), kADC2ScaleFractionBits)),
      mode(utils::getUnsigned(bytes + kModeByte, 16)), reserved(utils::getUnsigned(bytes + kInputReservedByte, 24))
{
}

ADCInputDescriptor::ADCInputDescriptor(const std::wstring& text) { inputForm().Read(text, *this, TAVORIN_HERE); }

void ADCInputDescriptor::GetBytes(std::vector<unsigned char>& bytes) const
{
    unsigned char* entry = appendEntry(bytes, kSize);
    entry[kTypeByte] = kInputType;
    entry[kADC2FlagByte] =
        static_cast<unsigned char>((adoptOffset ? kADC2AdoptOffsetBit : 0) | (adoptScale ? kADC2AdoptScaleBit : 0));
    entry[kInputChannelByte] = samplingChannel;
    entry[kPositionByte] = channelPosition;
    entry[kIndexByte] = inputADCIndex;
    // Signed 24 bits hold -8388608 to 8388607, while the field itself is 32 bits wide.
    utils::setSigned(entry + kOffsetByte, offset, 24);
    // The wire keeps steps of 1/2048, so a scale may come back slightly changed: 0.3 would be
    // 614.4 steps and returns as 614 / 2048, about 0.2998.
    utils::setSigned(entry + kScaleByte, utils::FloatToFixedPoint(scale, kADC2ScaleFractionBits), 24);
    utils::setUnsigned(entry + kModeByte, mode, 16);
    utils::setUnsigned(entry + kInputReservedByte, reserved, 24);
}

std::wstring ADCInputDescriptor::ToString() const { return inputForm().Write(L"ADCInput", *this); }

std::wstring ADCInputDescriptor::ToSimpleString() const
{
    // Modes above 2 are also shown as digital. The leading comma lets the text continue a line
    // already begun.
    return std::wstring(L", Input Mode: ") +
           (mode == 0 ? L"Normal single ended" : mode == 1 ? L"Differential" : L"Digital");
}

boost::program_options::options_description ADCInputDescriptor::GetOptionDescription()
{
    return text::Recaption("ADC2Config.input allowed options", inputForm().Describe());
}

// The header range is checked inside the base initializer because GenericConfig reads those bytes
// before this body runs. Groups and inputs may alternate in the input; each list keeps its own
// order, but the order between the two kinds is lost and GetBytes writes the groups first.
ADC2Config::ADC2Config(const unsigned char* bytes, unsigned inputLength)
    : GenericConfig(BoundedBytes(bytes, inputLength, "ADC2Config", TAVORIN_HERE).At(0, GetHeaderSize(), "header"))
{
    // Comes before the entry loop, so entries of an unsupported revision are not interpreted with
    // this layout.
    checkRecordVersion("adc2", configRevision, kSupportedRevision, TAVORIN_HERE);
    const unsigned total = TotalLengthWithin(bytes, inputLength, "ADC2Config", TAVORIN_HERE);
    // Bounded by the record's own length rather than inputLength, so an entry cannot reach into
    // bytes that follow the record.
    const BoundedBytes record(bytes, total, "ADC2Config", TAVORIN_HERE);
    unsigned position = GetHeaderSize();
    // Advances by 8 or 16 bytes per entry: 40 bytes behind the header could be one group and two
    // inputs. The type byte is in range because position is below total; At checks the rest of the
    // entry, so a truncated last entry ends in an exception.
    while (position < total) {
        const std::uint8_t type = bytes[position];
        if (type == kGroupType) {
            groups.emplace_back(record.At(position, ADCGroupDescriptor::kSize, "group"));
            TAVORIN_LOG(1, L"adding group=" << groups.back().ToString());
            position += ADCGroupDescriptor::kSize;
        } else if (type == kInputType) {
            inputs.emplace_back(record.At(position, ADCInputDescriptor::kSize, "input"));
            TAVORIN_LOG(1, L"adding input=" << inputs.back().ToString());
            position += ADCInputDescriptor::kSize;
        } else {
            TAVORIN_LOG(0, L"Unknown ADC2 descriptor type=" << unsigned{type});
            // The size of an unknown entry is not known either, so the loop could not step over it
            // to the next one.
            throw std::runtime_error("Unknown descriptor type for ADC2");
        }
    }
    TAVORIN_LOG(1, L"#groups=" << groups.size() << L", #inputs=" << inputs.size());
}

// The text is read in two passes: the base takes its own items, then the full description, which
// includes the base's options, yields the group and input lists.
ADC2Config::ADC2Config(const std::wstring& text) : GenericConfig(text)
{
    const auto values = text::Parse(GetOptionDescription(), text, "ADC2Config", TAVORIN_HERE, -1);
    std::string errors;
    readEntries(values, "group", L"group", groups, errors);
    readEntries(values, "input", L"input", inputs, errors);
    // Tested after both lists, so one exception carries the failures of groups and inputs
    // together.
    if (!errors.empty()) {
        throw std::runtime_error(errors);
    }
}

void ADC2Config::GetBytes(std::vector<unsigned char>& bytes) const
{
    TAVORIN_LOG(1, L"#groups=" << groups.size() << L", #inputs=" << inputs.size());
    // The vector may already hold other data, so the place where this record begins has to be kept
    // for SetTotalLength.
    const std::size_t start = bytes.size();
    GenericConfig::GetBytes(bytes);
    for (const auto& group : groups) {
        group.GetBytes(bytes);
    }
    for (const auto& input : inputs) {
        input.GetBytes(bytes);
    }
    // Must stay last: the length is known only when the header and the entries have been appended.
    SetTotalLength(bytes, start, "ADC2Config");
}

std::wstring ADC2Config::ToString() const
{
    std::wostringstream out;
    out << L"ADC2Config" << GenericConfig::ToString();
    for (const auto& group : groups) {
        // The quotes keep a group's own options together as one argument, the form in which the
        // text constructor expects each element.
        out << L" --group=\"" << group.ToString() << L'"';
    }
    for (const auto& input : inputs) {
        out << L" --input=\"" << input.ToString() << L'"';
    }
    return out.str();
}

text::Bounds ADC2Config::TextBounds(std::string& refusal) const
{
    text::BoundsCheck check(refusal);
    check.Add(HeaderTextBounds(refusal));
    for (const auto& group : groups) {
        // The walk ends as soon as Add returns false, so later groups and the inputs are then not
        // examined.
        if (!check.Add(groupForm().Inside(group, refusal))) {
            return check.Result();
        }
    }
    for (const auto& input : inputs) {
        if (!check.Add(inputForm().Inside(input, refusal))) {
            return check.Result();
        }
    }
    return check.Result();
}

boost::program_options::options_description ADC2Config::GetOptionDescription()
{
    namespace po = boost::program_options;
    auto description = text::Describe("ADC2Config", GenericConfig::GetOptionDescription());
    // The value type must stay in step with readEntries, whose as() call throws if the stored type
    // differs.
    description.add_options()
        ("group", po::value<std::vector<std::string>>()->composing(), "Group descriptors, surround groups with \"quotes\"")
        ("input", po::value<std::vector<std::string>>()->composing(), "Input descriptors, surround inputs with \"quotes\"");
    return description;
}

// Counts the inputs that name each enabled group's channel. With enabled groups on channels 3 and
// 5 and inputs on 3, 3 and 5, channel 3 gets two values and channel 5 one. Inputs naming no
// enabled group are left out, and a group without inputs still yields a channel, with 0 values.
std::map<unsigned, Channel> ADC2Config::GetChannelMap() const
{
    std::map<unsigned, Channel> channels;
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const ADCGroupDescriptor& group = groups[index];
        if (!group.enableSampling) {
            continue;
        }
        unsigned values = 0;
        for (const auto& input : inputs) {
            values += input.samplingChannel == group.samplingChannel ? 1 : 0;
        }
        // The index is the group's place in the whole list, disabled groups included, and wraps at
        // 256 to fit one byte.
        Channel channel(group.wordSize, values, CONFIG_ADC2, 0, static_cast<std::uint8_t>(index % 256), 0);
        TAVORIN_LOG(1, unsigned{group.samplingChannel} << L" => " << channel.ToString());
        channels[group.samplingChannel] = channel;
    }
    return channels;
}

}  // namespace tavorin
