/*
 * Converts the compass record between its byte form, its text form and its fields, and derives
 * sensitivity and display text from them. Both reading constructors let the inertial base take its
 * share of the same input first, then pick out the rate, gain and type. Writing goes the same way:
 * the base appends its block and the compass bits are merged into the first two bytes. One shared
 * form object describes the text fields for reading, writing, bounds checking and help, so a field
 * changed there changes in all four.
 */
#include "data/config/CompassConfig.h"

#include <stdexcept>

#include "data/TextForm.h"

namespace tavorin {
namespace {

// The compass's own bits in the offset/scale block: the rate index's low two
// bits in byte 0 bits 6-7 and its high bit in byte 1 bit 0; then gain and
// type in byte 1.
constexpr unsigned kFirstByte = 0;
constexpr unsigned kSecondByte = 1;
constexpr unsigned kRateShift = 6;
constexpr unsigned kLowRateMask = 0x03;
constexpr unsigned kHighRateBit = 0x04;
constexpr unsigned kGainShift = 1;
constexpr unsigned kGainMask = 0x07;
constexpr unsigned kCompassTypeShift = 4;
constexpr unsigned kCompassTypeMask = 0x03;

constexpr unsigned kGains = 8;
// Gauss per count by gain index.
constexpr double kHmc5843Scales[kGains] = {1 / 1620.0, 1 / 1300.0, 1 / 970.0, 1 / 780.0,
                                           1 / 530.0,  1 / 460.0,  1 / 390.0, 1 / 280.0};
constexpr double kHmc5883lScales[kGains] = {1 / 1370.0, 1 / 1090.0, 1 / 820.0, 1 / 660.0,
                                            1 / 440.0,  1 / 390.0,  1 / 330.0, 1 / 230.0};
// ± gauss by gain index.
const wchar_t* const kHmc5843Ranges[kGains] = {L"0.7", L"1.0", L"1.5", L"2.0", L"3.2", L"3.8", L"4.5", L"6.5"};
const wchar_t* const kHmc5883lRanges[kGains] = {L"0.88", L"1.3", L"1.9", L"2.5", L"4.0", L"4.7", L"5.6", L"8.1"};

const text::Form<CompassConfig>& compassConfigForm()
{
    using C = CompassConfig;
    // Built once, on the first call, and shared by all records after that. The help text of the
    // base options is joined in through the function passed last.
    static const text::Form<C> form{"CompassConfig", {
        text::Unsigned("hardwareRate", &C::hardwareRate, 6, {0, 6}, "hardware rate index 0-6"),
        text::Unsigned("hardwareGain", &C::hardwareGain, 1, {0, 7}, "hardware gain index 0-7"),
        text::Unsigned("hardwareType", &C::hardwareType, 1, {0, 1}, "hardware type 0=HMCC5843, 1=HMC5883L"),
    }, &InertialConfig::GetOptionDescription};
    return form;
}

}  // namespace

CompassConfig::CompassConfig(const unsigned char* bytes) : InertialConfig(bytes)
{
    const unsigned first = bytes[kFirstByte];
    const unsigned second = bytes[kSecondByte];
    // The rate is split over two bytes: byte 0 = 0x80 gives 2, and a set bit 0 in byte 1 adds 4,
    // making rate 6.
    hardwareRate = static_cast<std::int32_t>((first >> kRateShift) + ((second & 1) << 2));
    hardwareGain = static_cast<std::int32_t>((second >> kGainShift) & kGainMask);
    // Two bits can hold 0 to 3 but only 0 and 1 name a chip. Values 2 and 3 are stored as they
    // come, and the methods below handle them in their default or "unknown" branches.
    hardwareType = static_cast<CompassType>((second >> kCompassTypeShift) & kCompassTypeMask);
}

CompassConfig::CompassConfig(const std::wstring& text) : InertialConfig(text)
{
    compassConfigForm().Read(text, *this, TAVORIN_HERE);
}

void CompassConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The vector may already hold earlier records, so the offsets count from its old end. The
    // pointer is taken only after the base has appended, because growing the vector can move its
    // storage.
    const std::size_t start = bytes.size();
    InertialConfig::GetBytes(bytes);
    unsigned char* out = bytes.data() + start;

    const auto rate = static_cast<unsigned>(hardwareRate);
    out[kFirstByte] |= static_cast<unsigned char>((rate & kLowRateMask) << kRateShift);
    // Merged with OR so that the bits the base wrote stay set. Rate 6, gain 1 and type 1 add 0x80
    // to byte 0 and 0x01 | 0x02 | 0x10 = 0x13 to byte 1.
    out[kSecondByte] |= static_cast<unsigned char>((rate & kHighRateBit) >> 2 |
                                                   (static_cast<unsigned>(hardwareGain) & kGainMask) << kGainShift |
                                                   (static_cast<unsigned>(hardwareType) & kCompassTypeMask) << kCompassTypeShift);
}

text::Bounds CompassConfig::TextBounds(std::string& refusal) const
{
    return text::Then(InertialConfig::TextBounds(refusal), [&] { return compassConfigForm().Inside(*this, refusal); });
}

std::wstring CompassConfig::ToString() const
{
    return compassConfigForm().Write(*this) + InertialConfig::ToString();
}

double CompassConfig::GetRangeFactor() const
{
    // As unsigned, a negative gain becomes a huge number, so the single comparison below rejects
    // it too and the table index stays within 0-7.
    const auto gain = static_cast<unsigned>(hardwareGain);
    if (gain >= kGains) {
        throw std::runtime_error("compass hardware gain too high");
    }
    switch (hardwareType) {
    case COMPASS_TYPE_HMC5843:
        return kHmc5843Scales[gain];
    case COMPASS_TYPE_HMC5883L:
        return kHmc5883lScales[gain];
    default:
        throw std::runtime_error("unknown compass hardware type");
    }
}

int CompassConfig::GetMaxRate() const
{
    switch (hardwareType) {
    case COMPASS_TYPE_HMC5843:
        return 50;
    case COMPASS_TYPE_HMC5883L:
        return 75;
    // An unknown chip yields 0 here, whereas GetRangeFactor throws for it.
    default:
        return 0;
    }
}

std::wstring CompassConfig::ToSimpleString(unsigned short globalFrequency) const
{
    // Any gain beyond the table shows the widest range.
    const auto gain = static_cast<unsigned>(hardwareGain) < kGains ? static_cast<unsigned>(hardwareGain) : kGains - 1;
    // Stays "unknown" for a type outside the two chips, so this text can be produced for records
    // on which GetRangeFactor would throw.
    std::wstring range = L"unknown";
    if (hardwareType == COMPASS_TYPE_HMC5843) {
        range = kHmc5843Ranges[gain];
    } else if (hardwareType == COMPASS_TYPE_HMC5883L) {
        range = kHmc5883lRanges[gain];
    }
    return L"  Compass: " + SamplingConfig::ToSimpleString(globalFrequency) + L", Range: \u00B1" + range + L" gauss";
}

boost::program_options::options_description CompassConfig::GetOptionDescription() { return compassConfigForm().Describe(); }

}  // namespace tavorin
