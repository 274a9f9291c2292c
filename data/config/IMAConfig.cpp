/*
 * Converts the IMA record between its 8 wire bytes, its option text and the object's fields, on
 * top of the sampling part that SamplingConfig handles. The version in the top two bits of byte 0
 * decides whether the channel numbers are present, and one predicate applies that rule to reading
 * bytes, writing bytes and writing text. GetChannel turns the finished settings into a channel
 * number and layout for the values.
 */
#include "data/config/IMAConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

// Bytes 0-3 are the sampling part; byte 1 is reserved. The two channel
// numbers share byte 7, one nibble each.
constexpr unsigned kIMAFlagsByte = 0;
constexpr unsigned kReservedByte = 1;
constexpr unsigned kIntervalByte = 4;
constexpr unsigned kValuesPerMessageByte = 6;
constexpr unsigned kChannelsByte = 7;

constexpr unsigned char kAdoptIntervalBit = 0x10;
constexpr unsigned char kAdoptValuesPerMessageBit = 0x20;
constexpr unsigned kVersionShift = 6;
constexpr unsigned kVersionMask = 0x03;
constexpr unsigned kNibbleMask = 0x0F;
constexpr unsigned kSubscribedShift = 4;
constexpr unsigned kHighestVersion = 1;

// The one place that decides from which version on the channel numbers exist. The byte reader, the
// byte writer and the text form all ask it, so they cannot disagree.
bool hasChannels(const IMAConfig& record) { return record.imaVersion > 0; }

const text::Form<IMAConfig>& imaForm()
{
    using I = IMAConfig;
    // The seven keys appear twice, once with their descriptions and once in the order for reading
    // and help, so a renamed key has to change in both places.
    static const text::Form<I> form = text::Form<I>{"IMAConfig", {
        text::Flag("adoptInterval", &I::adoptInterval, false, "adopt interval"),
        text::Unsigned("interval", &I::interval, 10, "interval in seconds").Cut(),
        text::Flag("adoptValuesPerMessage", &I::adoptValuesPerMessage, false, "adopt valuesPerMessage"),
        text::Unsigned("valuesPerMessage", &I::valuesPerMessage, 6, {0, 255}, "values per message"),
        text::Unsigned("imaVersion", &I::imaVersion, 0, {0, 8}, "Version of the IMA configuration"),
        text::Unsigned("samplingChannel", &I::samplingChannel, 0, {0, 15}, "Sampling channel to use (imaVersion 1)")
            .WrittenWhen(hasChannels),
        text::Unsigned("subscribedChannel", &I::subscribedChannel, 0, {0, 15},
                       "Sampling channel to subscribe too (imaVersion 1)")
            .WrittenWhen(hasChannels),
    }, &SamplingConfig::GetOptionDescription}
        .ReadingAndHelpOrder({"adoptInterval", "adoptValuesPerMessage", "imaVersion", "interval", "valuesPerMessage",
                              "samplingChannel", "subscribedChannel"});
    return form;
}

}  // namespace

IMAConfig::IMAConfig(const unsigned char* bytes) : SamplingConfig(bytes)
{
    const unsigned char flags = bytes[kIMAFlagsByte];
    // A flag byte of 0x70 gives version 1 (0x70 >> 6) with both adopt bits set. Shifting an
    // unsigned 8-bit value by 6 leaves only 0 to 3, so no mask is needed.
    imaVersion = flags >> kVersionShift;
    // The version is checked before the remaining fields are read, since it determines how byte 7
    // is to be understood.
    checkRecordVersion("IMA", static_cast<unsigned>(imaVersion), kHighestVersion, TAVORIN_HERE);
    adoptInterval = (flags & kAdoptIntervalBit) != 0;
    adoptValuesPerMessage = (flags & kAdoptValuesPerMessageBit) != 0;
    interval = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kIntervalByte, 16));
    valuesPerMessage = bytes[kValuesPerMessageByte];
    // In a version 0 record byte 7 is ignored, and the two channel members keep their initial
    // values of 255 and 0.
    if (hasChannels(*this)) {
        // A byte of 0x52 gives sampling channel 2 from the low nibble and subscribed channel 5
        // from the high one.
        samplingChannel = bytes[kChannelsByte] & kNibbleMask;
        subscribedChannel = static_cast<std::uint8_t>(bytes[kChannelsByte] >> kSubscribedShift);
    }
}

IMAConfig::IMAConfig(const std::wstring& text) : SamplingConfig(text) { imaForm().Read(text, *this, TAVORIN_HERE); }

void IMAConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // Noted before the base class appends its part, so that the offsets below count from the start
    // of this record.
    const std::size_t start = bytes.size();
    SamplingConfig::GetBytes(bytes);
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;

    // ORed in because the base class has already written its own bits to byte 0. The shift binds
    // tighter than the OR, so only the masked version moves up: version 1 adds 0x40.
    out[kIMAFlagsByte] |= static_cast<unsigned char>((adoptInterval ? kAdoptIntervalBit : 0) |
                                                  (adoptValuesPerMessage ? kAdoptValuesPerMessageBit : 0) |
                                                  (static_cast<unsigned>(imaVersion) & kVersionMask) << kVersionShift);
    // Clears whatever the base class left in the reserved byte, so this has to come after its
    // GetBytes.
    out[kReservedByte] = 0;
    utils::setUnsigned(out + kIntervalByte, interval, 16);
    out[kValuesPerMessageByte] = valuesPerMessage;
    // For version 0 byte 7 stays at the zero that resize filled in.
    if (hasChannels(*this)) {
        out[kChannelsByte] = static_cast<unsigned char>((samplingChannel & kNibbleMask) |
                                                        (subscribedChannel & kNibbleMask) << kSubscribedShift);
    }
}

std::wstring IMAConfig::ToString() const { return imaForm().Write(*this) + SamplingConfig::ToString(); }

text::Bounds IMAConfig::TextBounds(std::string& refusal) const
{
    return text::Then(SamplingConfig::TextBounds(refusal), [&] { return imaForm().Inside(*this, refusal); });
}

std::wstring IMAConfig::ToSimpleString(std::uint16_t frequency) const
{
    return L"  IMA: " + SamplingConfig::ToSimpleString(frequency) + L", IMA Interval: " + std::to_wstring(interval) +
           L" s, Values per Message: " + std::to_wstring(valuesPerMessage);
}

// The layout depends on valuesPerMessage, so the settings must be final before this is called. The
// version is not consulted: a version 0 record read from bytes passes on samplingChannel as 255.
std::pair<unsigned int, Channel> IMAConfig::GetChannel() const
{
    Channel channel(16, valuesPerMessage, CONFIG_IMA, 0, 0, 0);
    channel.dataType = 1;
    return announceChannel(samplingChannel, channel, TAVORIN_HERE);
}

boost::program_options::options_description IMAConfig::GetOptionDescription() { return imaForm().Describe(); }

}  // namespace tavorin
