/*
 * Reads and writes a sampling block that other records embed: 5 bytes, plus a 2-byte modulus when
 * adoptMod is set. Some of its bits belong to the embedding class, so the constructor keeps the
 * raw bytes that hold them. GetBytes writes those bits as 0 and RestoreFreeBits merges the kept
 * ones back in, so it must run after GetBytes on the same block. CheckedPayloadLength works on raw
 * bytes alone and tells whether the block and the settings after it fit.
 */
#include "data/config/SamplerConfig.h"

#include <stdexcept>

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/FlagBits.h"

namespace tavorin {
namespace {

constexpr unsigned kInstanceMaskByte = 0;
constexpr unsigned kSamplerChannelByte = 1;
constexpr unsigned kSamplerFlagByte = 2;
constexpr unsigned kSecondFlagByte = 3;
constexpr unsigned kSamplerWordSizeByte = 4;
constexpr unsigned kSamplerModulusByte = 5;
constexpr unsigned kSizeWithoutModulus = 5;
constexpr unsigned kModulusSize = 2;

constexpr bool SamplerConfig::*kSamplerFlags[] = {
    &SamplerConfig::enableSampling,
    &SamplerConfig::enableTransmit,
    &SamplerConfig::enableLogging,
    &SamplerConfig::adoptMod,
};
// Must match adoptMod's place in the table above, or the length check and the constructor would
// disagree on whether a modulus follows.
constexpr std::uint8_t kSamplerAdoptModBit = 0x08;
// Bits of bytes 2 and 4 that belong to the embedding class; byte 3 is all its.
constexpr std::uint8_t kFreeFlagBits = 0xF0;
constexpr std::uint8_t kFreeWordSizeBits = 0x07;
// Bits 7-3 hold the word size less one, so 1 to 32 fit: 16 is stored as 15 << 3 = 0x78.
constexpr unsigned kWordSizeShift = 3;

const text::Form<SamplerConfig>& samplerForm()
{
    static const text::Form<SamplerConfig> form{"SamplerConfig", {
        text::Unsigned("instanceMask", &SamplerConfig::instanceMask, 1, "instance mask").Cut(),
        text::Unsigned("samplingChannel", &SamplerConfig::samplingChannel, 255, "sampling channel").Cut(),
        text::Unsigned("wordSize", &SamplerConfig::wordSize, 16, "word size").Cut(),
        text::Flag("enableSampling", &SamplerConfig::enableSampling, true, "enable sampling"),
        text::Flag("enableTransmit", &SamplerConfig::enableTransmit, true, "enable transmission"),
        text::Flag("enableLogging", &SamplerConfig::enableLogging, false, "enable logging"),
        text::Flag("adoptMod", &SamplerConfig::adoptMod, false, "adopt modulus"),
        text::Unsigned("mod", &SamplerConfig::mod, 1, "modulus"),
    }};
    return form;
}

}  // namespace

SamplerConfig::SamplerConfig(const unsigned char* data, unsigned length)
{
    const BoundedBytes in(data, length, "SamplerConfig", TAVORIN_HERE);
    const unsigned char* block = in.At(0, kSizeWithoutModulus, "sampling block");
    instanceMask = block[kInstanceMaskByte];
    samplingChannel = block[kSamplerChannelByte];
    flagByte_ = block[kSamplerFlagByte];
    secondFlagByte_ = block[kSecondFlagByte];
    wordSizeByte_ = block[kSamplerWordSizeByte];
    flags::Unpack(flagByte_, *this, kSamplerFlags);
    wordSize = static_cast<std::uint8_t>((wordSizeByte_ >> kWordSizeShift) + 1);
    // The flags must be unpacked first: adoptMod decides whether bytes 5 and 6 are asked for, and
    // without it a block of 5 bytes is complete.
    mod = adoptMod ? utils::getUnsigned(in.At(kSamplerModulusByte, kModulusSize, "mod"), 16) : 1;
}

SamplerConfig::SamplerConfig(const std::wstring& text) { samplerForm().Read(text, *this, TAVORIN_HERE); }

void SamplerConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    // The zero fill matters, because byte 3 is not set below and RestoreFreeBits merges with OR.
    bytes.resize(start + GetSize(), 0);
    unsigned char* block = bytes.data() + start;
    block[kInstanceMaskByte] = instanceMask;
    block[kSamplerChannelByte] = samplingChannel;
    block[kSamplerFlagByte] = flags::Pack(*this, kSamplerFlags);
    block[kSamplerWordSizeByte] = static_cast<unsigned char>((wordSize - 1u) << kWordSizeShift);
    if (adoptMod) {
        utils::setUnsigned(block + kSamplerModulusByte, mod, 16);
    }
}

unsigned SamplerConfig::CheckedPayloadLength(const unsigned char* data, unsigned offset, unsigned length,
                                             unsigned modulusSize, unsigned settingsSize, const char* error)
{
    // The 64-bit sums keep a large offset from wrapping round to a small value that would pass the
    // check.
    const unsigned long long block = offset;
    // A flag byte beyond the payload is not read; adoptMod then counts as clear, and the check
    // below fails anyway for want of the 5 bytes.
    const bool adoptMod = block + kSamplerFlagByte < length && (data[block + kSamplerFlagByte] & kSamplerAdoptModBit) != 0;
    const unsigned long long settings = block + kSizeWithoutModulus + (adoptMod ? modulusSize : 0);
    // With offset 2, adoptMod set, a 2-byte modulus and 4 bytes of settings, 2 + 5 + 2 + 4 = 13
    // bytes are needed; a length of 13 then returns 11.
    if (length < settings + settingsSize) {
        TAVORIN_LOG(-1, L"Payload too small: required=" << settingsSize << L", offset=" << offset << L", length="
                                                        << length);
        throw std::runtime_error(error);
    }
    return length - offset;
}

void SamplerConfig::RestoreFreeBits(std::vector<unsigned char>& bytes, std::size_t blockStart) const
{
    unsigned char* block = bytes.data() + blockStart;
    // The masks drop the block's own bits, since a flag or word size changed after reading would
    // otherwise be mixed with its old value.
    block[kSamplerFlagByte] |= flagByte_ & kFreeFlagBits;
    block[kSecondFlagByte] |= secondFlagByte_;
    block[kSamplerWordSizeByte] |= wordSizeByte_ & kFreeWordSizeBits;
}

std::wstring SamplerConfig::ToString() const { return samplerForm().Items(*this); }

text::Bounds SamplerConfig::SamplerTextBounds(std::string& refusal) const { return samplerForm().Inside(*this, refusal); }

std::wstring SamplingSummary(bool enableSampling, bool enableTransmit, bool enableLogging, unsigned short globalRate,
                             std::uint32_t mod)
{
    return L"Enabled: " + utils::boolToYesNo(enableSampling) +
           L", Transmit Data: " + utils::boolToYesNo(enableTransmit) +
           L", Log to Flash: " + utils::boolToYesNo(enableLogging) +
           L", Sampling Rate: " + utils::sampleRateToString(globalRate, mod) + L" Hz";
}

std::wstring SamplerConfig::ToSimpleString(unsigned short globalRate) const
{
    return SamplingSummary(enableSampling, enableTransmit, enableLogging, globalRate, mod);
}

boost::program_options::options_description SamplerConfig::GetOptionDescription() { return samplerForm().Describe(); }

std::pair<unsigned, Channel> SamplerConfig::GetChannel() const
{
    // The answer is the same whatever the settings hold.
    return {0xFFFFFFFFu, Channel(16, 0, CONFIG_NONE, 0, 0, 0)};
}

}  // namespace tavorin
