/*
 * Packs and unpacks the accelerometer records, both the basic one and the extended one that places
 * it behind a four-byte prefix. The basic record adds its bits to the block InertialConfig writes,
 * and which bits it writes depends on hardwareType. Text is built from the derived class outwards,
 * with Items giving the part without a record name so that the extended record can reuse it. The
 * range setting also supplies the conversion factor that GetChannel hands to the sample channel.
 */
#include "data/config/AccelConfig.h"

#include "data/TextForm.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

// The accelerometer's own bits in the offset/scale block: the rate index in
// byte 0 bits 6-7, then byte 1. Type 1's 5-bit rate index is split: its low
// two bits in byte 0, bits 2-4 in byte 1 bits 0-2.
constexpr unsigned kFirstByte = 0;
constexpr unsigned kSecondByte = 1;
constexpr unsigned kRateShift = 6;
// In byte 1 the type sits in bits 5-7, above the type 1 range in bits 3-4 and the upper rate bits
// in 0-2.
constexpr unsigned kAccelTypeShift = 5;
constexpr unsigned kScale1Shift = 3;
constexpr unsigned kLowRateMask = 0x03;
constexpr unsigned kHighRateMask = 0x07;
constexpr unsigned kScale1Mask = 0x03;
// The same bit is the lowest of type 1's upper rate bits, so its meaning depends on the type.
constexpr unsigned char kScale0Bit = 0x01;

// The extended record's prefix, then the accelerometer record from byte 4;
// bytes 20-21 are reserved.
constexpr unsigned kInstanceByte = 0;
constexpr unsigned kAccelChannelByte = 1;
constexpr unsigned kAccelWordSizeByte = 2;
constexpr unsigned kMaskByte = 3;
constexpr unsigned kAccelByte = 4;
// The low five bits hold the word size minus one, which covers 1 to 32; the revision takes the
// three bits above.
constexpr unsigned kWordSizeMask = 0x1F;
constexpr unsigned kAccelRevisionShift = 5;

constexpr double kGravity = 9.80665;
// m/s² per count of the LIS3DH by range index: 9.80665 × k / 16000 for k = 1, 2, 4, 12.
constexpr double kLis3dhScales[] = {0.000612915625, 0.00122583125, 0.0024516625, 0.0073549875};
// Last index of both the factor table and the range names; the three must change together.
constexpr int kLis3dhHighestScale = 3;
const wchar_t* const kLis3dhRanges[] = {L"2", L"4", L"8", L"16"};

bool isType0(const AccelConfig& record) { return record.hardwareType == ACCEL_TYPE_LIS3LV02; }
bool isType1(const AccelConfig& record) { return record.hardwareType == ACCEL_TYPE_LIS3DH; }
// Keeps the revision out of the written text while it can still be read from it.
bool never(const AccelConfigExt&) { return false; }

// A range index outside the table (set directly, never from bytes or text)
// counts as the widest range.
unsigned lis3dhScaleIndex(std::int32_t hardwareScale1)
{
    return hardwareScale1 >= 0 && hardwareScale1 <= kLis3dhHighestScale ? static_cast<unsigned>(hardwareScale1)
                                                                         : kLis3dhHighestScale;
}

const text::Form<AccelConfig>& accelForm()
{
    using A = AccelConfig;
    // The type is always written, the rate and range items just for the type they belong to, so
    // the other type's settings are lost in a round trip through text.
    static const text::Form<A> form = text::Form<A>{"AccelConfig", {
        text::Unsigned("hardwareType", &A::hardwareType, 0, {0, 1}, "Accelerometer hardware type 0 or 1"),
        text::Unsigned("hardwareRate0", &A::hardwareRate0, 2, {0, 3}, "For type 0: hardware rate setting 0-3")
            .WrittenWhen(isType0),
        text::Flag("hardwareScale0", &A::hardwareScale0, true, "For type 0: full scale (true) or reduced (false)")
            .WrittenWhen(isType0),
        text::Unsigned("hardwareRate1", &A::hardwareRate1, 19, {0, 19}, "For type 1: hardware rate setting 0-19")
            .WrittenWhen(isType1),
        text::Unsigned("hardwareScale1", &A::hardwareScale1, 0, {0, 3},
                       "For type 1: hardware range setting 0:2G, 1:4G, 2:8G, 3:16G")
            .WrittenWhen(isType1),
    }, &InertialConfig::GetOptionDescription}
        .ReadingOrder({"hardwareType", "hardwareScale0", "hardwareScale1", "hardwareRate0", "hardwareRate1"})
        .HelpOrder({"hardwareType", "hardwareScale0", "hardwareRate0", "hardwareScale1", "hardwareRate1"});
    return form;
}

const text::Form<AccelConfigExt>& extForm()
{
    using E = AccelConfigExt;
    // Builds on AccelConfig's options, so one text can carry the prefix items and the
    // accelerometer items together.
    static const text::Form<E> form{"AccelConfigExt", {
        text::Unsigned("instance", &E::instance, 0,
                       "Instance of this sensor, 0 represents first sensor of this type").Cut(),
        text::Unsigned("samplingChannel", &E::samplingChannel, 255,
                       "Sampling channel to (re)use, 0xFF for original/legacy channel").Cut(),
        text::Unsigned("wordSize", &E::wordSize, 16, "Number of bits per value in this channel").Cut(),
        text::Unsigned("revision", &E::revision, 0, "Revision of the configuration").Cut().WrittenWhen(never),
        text::Unsigned("channelPositionMask", &E::channelPositionMask, 7,
                       "Positions to use in channel, i.e. bits for active axis numbers").Cut(),
    }, &AccelConfig::GetOptionDescription};
    return form;
}

}  // namespace

// Example with first byte 0xC0 and second 0x34: the type is 1, the range index 2, and the type 1
// rate is 4 * 4 + 3 = 19. The same bytes also give hardwareRate0 = 3 and hardwareScale0 = false,
// which have no meaning for that type.
AccelConfig::AccelConfig(const unsigned char* bytes) : InertialConfig(bytes)
{
    // All fields are read whatever the type says.
    const unsigned first = bytes[kFirstByte];
    const unsigned second = bytes[kSecondByte];
    hardwareType = static_cast<AccelType>(second >> kAccelTypeShift);
    hardwareRate0 = static_cast<std::int32_t>(first >> kRateShift);
    hardwareRate1 = static_cast<std::int32_t>((second & kHighRateMask) * 4 + (first >> kRateShift));
    hardwareScale0 = (second & kScale0Bit) != 0;
    hardwareScale1 = static_cast<std::int32_t>((second >> kScale1Shift) & kScale1Mask);
}

AccelConfig::AccelConfig(const std::wstring& text) : InertialConfig(text) { accelForm().Read(text, *this, TAVORIN_HERE); }

void AccelConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    InertialConfig::GetBytes(bytes);
    // Taken after the base has appended its bytes, since growing the vector may move them.
    unsigned char* out = bytes.data() + start;

    // Starts from the bytes the base wrote, so its bits in this block survive. A type other than
    // the two known ones adds its type bits and nothing else.
    unsigned first = out[kFirstByte];
    unsigned second = out[kSecondByte] | static_cast<unsigned>(hardwareType) << kAccelTypeShift;
    if (isType0(*this)) {
        first |= (static_cast<unsigned>(hardwareRate0) & kLowRateMask) << kRateShift;
        second |= hardwareScale0 ? kScale0Bit : 0;
    } else if (isType1(*this)) {
        const auto rate = static_cast<unsigned>(hardwareRate1);
        // Rate bits above bit 4 are dropped rather than spill into the range bits.
        first |= (rate & kLowRateMask) << kRateShift;
        // Rate 19 is binary 10011: the low bits 11 went to byte 0 as 0xC0, and 19 >> 2 = 4 goes
        // here.
        second |= ((rate >> 2) & kHighRateMask) |
                  ((static_cast<unsigned>(hardwareScale1) & kScale1Mask) << kScale1Shift);
    }
    out[kFirstByte] = static_cast<unsigned char>(first);
    out[kSecondByte] = static_cast<unsigned char>(second);
}

std::wstring AccelConfig::Items() const { return accelForm().Items(*this) + InertialConfig::ToString(); }

std::wstring AccelConfig::ToString() const { return L"AccelConfig" + Items(); }

text::Bounds AccelConfig::TextBounds(std::string& refusal) const
{
    return text::Then(InertialConfig::TextBounds(refusal), [&] { return accelForm().Inside(*this, refusal); });
}

double AccelConfig::GetRangeFactor() const
{
    if (isType1(*this)) {
        // The cast makes negative values count as out of range too: -1 becomes a huge unsigned
        // number, differs from the fallback index 3 and is logged.
        if (lis3dhScaleIndex(hardwareScale1) != static_cast<unsigned>(hardwareScale1)) {
            TAVORIN_LOG(0, L"AccelConfig: hardwareScale1 out of range: " << hardwareScale1 << L", using the 16 g factor");
        }
        return kLis3dhScales[lis3dhScaleIndex(hardwareScale1)];
    }
    // Unknown types also end up here and get a type 0 factor, chosen by hardwareScale0: about
    // 0.0288 or 0.0096 m/s² per count.
    return hardwareScale0 ? kGravity / 340 : kGravity / 1024;
}

int AccelConfig::GetMaxRate() const
{
    switch (hardwareType) {
    case ACCEL_TYPE_LIS3LV02:
        return 400;
    case ACCEL_TYPE_LIS3DH:
        return 5000;
    default:
        // An unknown type has no maximum, so a caller that divides by the result must expect 0.
        return 0;
    }
}

std::wstring AccelConfig::ToSimpleString(unsigned short globalFrequency) const
{
    // Stays in place for a type that is neither of the two known ones.
    std::wstring range = L"unknown";
    if (isType0(*this)) {
        range = hardwareScale0 ? L"6" : L"2";
    } else if (isType1(*this)) {
        range = kLis3dhRanges[lis3dhScaleIndex(hardwareScale1)];
    }
    return L"  Accelerometer: " + SamplingConfig::ToSimpleString(globalFrequency) + L", Range: \u00B1" + range + L" g";
}

boost::program_options::options_description AccelConfig::GetOptionDescription() { return accelForm().Describe(); }

// The base receives the address of byte 4, so AccelConfig's offsets apply unchanged inside the
// extended record.
AccelConfigExt::AccelConfigExt(const unsigned char* bytes) : AccelConfig(bytes + kAccelByte)
{
    instance = bytes[kInstanceByte];
    samplingChannel = bytes[kAccelChannelByte];
    // A byte of 0x2F gives 15 + 1 = 16 bits per value here and revision 1 below.
    wordSize = static_cast<std::uint8_t>((bytes[kAccelWordSizeByte] & kWordSizeMask) + 1);
    revision = static_cast<std::uint8_t>(bytes[kAccelWordSizeByte] >> kAccelRevisionShift);
    channelPositionMask = bytes[kMaskByte];
}

AccelConfigExt::AccelConfigExt(const std::wstring& text) : AccelConfig(text)
{
    extForm().Read(text, *this, TAVORIN_HERE);
}

void AccelConfigExt::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    // Room for the prefix alone, so that AccelConfig::GetBytes, which appends at the end, lands at
    // byte 4. The prefix must be filled before that call, because out may dangle once the vector
    // grows.
    bytes.resize(start + kAccelByte, 0);
    unsigned char* out = bytes.data() + start;
    out[kInstanceByte] = instance;
    out[kAccelChannelByte] = samplingChannel;
    // Sizes outside 1 to 32 do not survive the five bits: 33 would be stored as 0 and read back as
    // 1.
    out[kAccelWordSizeByte] = static_cast<unsigned char>(((wordSize - 1u) & kWordSizeMask) | revision << kAccelRevisionShift);
    out[kMaskByte] = channelPositionMask;
    AccelConfig::GetBytes(bytes);
    // Adds the reserved bytes behind the accelerometer part as zeros.
    bytes.resize(start + GetLength(), 0);
}

// The prefix items come first, then Items adds those of the accelerometer and its bases without a
// second record name.
std::wstring AccelConfigExt::ToString() const { return extForm().Write(*this) + Items(); }

text::Bounds AccelConfigExt::TextBounds(std::string& refusal) const
{
    return text::Then(AccelConfig::TextBounds(refusal), [&] { return extForm().Inside(*this, refusal); });
}

std::pair<unsigned int, Channel> AccelConfigExt::GetChannel() const
{
    // Inverts the mask within the three axis bits: a mask of 5 (axes 0 and 2) gives 2, so axis 1
    // is missing, and the full mask 7 gives 0.
    const auto missingAxes = static_cast<std::uint8_t>(~channelPositionMask & 7);
    Channel channel(wordSize, 3, CONFIG_ACCEL_EXT, instance, 0, missingAxes);
    // One equal factor per value, sized from the channel's own count so that the two stay in step.
    channel.conversionFactors.assign(channel.nValues, GetRangeFactor());
    return announceChannel(samplingChannel, channel, TAVORIN_HERE);
}

boost::program_options::options_description AccelConfigExt::GetOptionDescription() { return extForm().Describe(); }

}  // namespace tavorin
