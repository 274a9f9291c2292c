/*
 * Converts the RTC record between its 8 bytes, its text form and a channel description. The
 * sampling base handles its share first in both byte directions, and this class then lays its own
 * flags, the full modulus and the channel number over the same bytes. The record version, kept in
 * the top two bits of byte 0, decides whether a channel number is present.
 */
#include "data/config/RTCConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

// Byte 0 holds the sampling flags and the record's own; byte 1 and byte 7
// are reserved. The modulus takes bytes 2-5, all 32 bits of it.
constexpr unsigned kRTCFlagsByte = 0;
constexpr unsigned kReservedByte = 1;
constexpr unsigned kRTCModulusByte = 2;
constexpr unsigned kRTCChannelByte = 6;

constexpr unsigned char kExternalTriggerBit = 0x10;
constexpr unsigned kRTCVersionShift = 6;
constexpr unsigned kVersionMask = 0x03;
constexpr unsigned kHighestRTCVersion = 1;

bool hasChannel(const RTCConfig& record) { return record.rtcVersion > 0; }

const text::Form<RTCConfig>& rtcForm()
{
    using R = RTCConfig;
    static const text::Form<R> form{"RTCConfig", {
        text::Flag("externalTrigger", &R::externalTrigger, false, "external trigger"),
        text::Unsigned("rtcVersion", &R::rtcVersion, 0, {0, 8}, "Version of the RTC configuration"),
        text::Unsigned("samplingChannel", &R::samplingChannel, 0, {0, 255}, "Sampling channel to use (rtcVersion 1)")
            .WrittenWhen(hasChannel),
    }, &SamplingConfig::GetOptionDescription};
    return form;
}

}  // namespace

RTCConfig::RTCConfig(const unsigned char* bytes) : SamplingConfig(bytes)
{
    const unsigned char flags = bytes[kRTCFlagsByte];
    // The shift leaves 0 to 3: a flags byte of 0x50 gives version 1 with the external trigger set.
    rtcVersion = flags >> kRTCVersionShift;
    checkRecordVersion("RTC", rtcVersion, kHighestRTCVersion, TAVORIN_HERE);
    externalTrigger = (flags & kExternalTriggerBit) != 0;
    // Set after the base constructor has run, so that the full 32 bits stand whatever the base
    // took for mod.
    mod = utils::getUnsigned(bytes + kRTCModulusByte, 32);
    // A version 0 record leaves samplingChannel at its initial 255.
    if (hasChannel(*this)) {
        samplingChannel = bytes[kRTCChannelByte];
    }
}

RTCConfig::RTCConfig(const std::wstring& text) : SamplingConfig(text) { rtcForm().Read(text, *this, TAVORIN_HERE); }

void RTCConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    SamplingConfig::GetBytes(bytes);
    // Brings the record to exactly 8 bytes behind whatever the vector already held; the pointer is
    // taken only afterwards, because resizing may move the buffer.
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;

    // ORed in, since the base has already put the sampling flags into this byte; version 1 with
    // the trigger adds 0x50.
    out[kRTCFlagsByte] |= static_cast<unsigned char>((externalTrigger ? kExternalTriggerBit : 0) |
                                                  (rtcVersion & kVersionMask) << kRTCVersionShift);
    out[kReservedByte] = 0;
    utils::setUnsigned(out + kRTCModulusByte, mod, 32);
    if (hasChannel(*this)) {
        out[kRTCChannelByte] = samplingChannel;
    }
}

std::wstring RTCConfig::ToString() const { return rtcForm().Write(*this) + SamplingConfig::ToString(); }

text::Bounds RTCConfig::TextBounds(std::string& refusal) const
{
    // The record's own check is passed as a callable, so it cannot run before the sampling part's
    // check has finished.
    return text::Then(SamplingConfig::TextBounds(refusal), [&] { return rtcForm().Inside(*this, refusal); });
}

std::wstring RTCConfig::ToSimpleString(std::uint16_t frequency) const
{
    return L"  RTC: " + SamplingConfig::ToSimpleString(frequency) + L", External Triggered: " +
           utils::boolToYesNo(externalTrigger);
}

std::pair<unsigned int, Channel> RTCConfig::GetChannel() const
{
    Channel channel(32, 1, CONFIG_RTC, 0, 0, 0);
    channel.dataType = 1;
    return announceChannel(samplingChannel, channel, TAVORIN_HERE);
}

boost::program_options::options_description RTCConfig::GetOptionDescription() { return rtcForm().Describe(); }

}  // namespace tavorin
