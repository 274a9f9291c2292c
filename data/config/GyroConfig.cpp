/*
 * Adds the gyroscope's divider, filter and fullscale flag to the record that InertialConfig
 * handles. In every direction the base class does its part on the same data: the byte form puts
 * two bytes after the base block and one flag bit inside the base's first byte, and the text form
 * appends the base's text to its own. That shared first byte makes the order in GetBytes matter.
 */
#include "data/config/GyroConfig.h"

#include "data/TextForm.h"

namespace tavorin {
namespace {

// Bytes 0-15 are the offset/scale block, then two bytes of the gyroscope.
constexpr unsigned kGyroFlagsByte = 0;
constexpr unsigned kDividerByte = 16;
constexpr unsigned kFilterByte = 17;
constexpr unsigned char kFullscaleBit = 0x40;

// °/s per count: 14.375 counts per °/s.
constexpr double kRangeFactor = 1 / 14.375;

const text::Form<GyroConfig>& gyroConfigForm()
{
    using G = GyroConfig;
    static const text::Form<G> form{"GyroConfig", {
        text::Unsigned("rateDivider", &G::rateDivider, 1, {1, 255}, "Sample rate divider 1-255"),
        text::Unsigned("filter", &G::filter, 0, {0, 7}, "Filter index 0-7"),
        text::Flag("fullscale", &G::fullscale, true, "fullscale"),
    }, &InertialConfig::GetOptionDescription};
    return form;
}

}  // namespace

GyroConfig::GyroConfig(const unsigned char* bytes) : InertialConfig(bytes)
{
    fullscale = (bytes[kGyroFlagsByte] & kFullscaleBit) != 0;
    // A divider byte of 255 reads as divider 0 and is written back as 255.
    rateDivider = static_cast<std::uint8_t>(bytes[kDividerByte] + 1);
    filter = bytes[kFilterByte];
}

GyroConfig::GyroConfig(const std::wstring& text) : InertialConfig(text) { gyroConfigForm().Read(text, *this, TAVORIN_HERE); }

void GyroConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The start is noted before the base class appends its block, so the resize counts from the
    // start of this record and brings it to 18 bytes in total, not 18 more.
    const std::size_t start = bytes.size();
    InertialConfig::GetBytes(bytes);
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;

    // Byte 0 already holds what the base class wrote, so the bit is ORed in; a plain assignment
    // would erase those flags.
    out[kGyroFlagsByte] |= fullscale ? kFullscaleBit : 0;
    // The wire holds the divider minus 1: 1 goes out as 0 and 255 as 254.
    out[kDividerByte] = static_cast<unsigned char>(rateDivider - 1);
    out[kFilterByte] = static_cast<unsigned char>(filter);
}

std::wstring GyroConfig::ToString() const { return gyroConfigForm().Write(*this) + InertialConfig::ToString(); }

text::Bounds GyroConfig::TextBounds(std::string& refusal) const
{
    // The base class's bounds are worked out first, and the check of this class's own fields is
    // handed over as a callable. Both report through the same refusal string.
    return text::Then(InertialConfig::TextBounds(refusal), [&] { return gyroConfigForm().Inside(*this, refusal); });
}

// About 0.0696 °/s per count, so 2000 °/s corresponds to 28750 counts. The fullscale flag has no
// influence on it.
double GyroConfig::GetRangeFactor() const { return kRangeFactor; }

std::wstring GyroConfig::ToSimpleString(unsigned short globalFrequency) const
{
    return L"  Gyroscope: " + SamplingConfig::ToSimpleString(globalFrequency) + L", Range: \u00B12000 \u00B0/s";
}

boost::program_options::options_description GyroConfig::GetOptionDescription() { return gyroConfigForm().Describe(); }

}  // namespace tavorin
