/*
 * Converts a four-value sensor's descriptor between its byte form, its text form and a channel
 * description. One layout table ties each value's flag bit to its enable, offset and scale
 * members, and reading, writing, the text form and the channel's enables all draw on it. The base
 * classes take the header and the sampling part first; the code here then adds the axis fields.
 */
#include "data/config/QuadAxisConfig.h"

#include "data/TextForm.h"
#include "data/config/AxisFields.h"
#include "data/config/BoundedBytes.h"

namespace tavorin {
namespace {

// Flag bits over the sampling block's bytes 2 and 3.
constexpr std::uint16_t kEnable1Bit = 0x0040;
constexpr std::uint16_t kEnable2Bit = 0x0080;
constexpr std::uint16_t kEnable3Bit = 0x0100;
constexpr std::uint16_t kEnable4Bit = 0x0200;
// Byte 2 is the low half of this flag word and byte 3 the high half, so 0x0400 is bit 2 of byte 3,
// just above enables 3 and 4 in bits 0 and 1.
constexpr std::uint16_t kQuadAxisWakeupBit = 0x0400;

const axis::Layout<QuadAxisConfig>& quadAxisLayout()
{
    using Q = QuadAxisConfig;
    static const axis::Layout<Q> layout{"QuadAxisConfig", kQuadAxisWakeupBit, {
        {kEnable1Bit, &Q::enable1, &Q::offset1, &Q::scale1, "enable 1st axis", "scale 1", "offset 1"},
        {kEnable2Bit, &Q::enable2, &Q::offset2, &Q::scale2, "enable 2nd axis", "scale 2", "offset 2"},
        {kEnable3Bit, &Q::enable3, &Q::offset3, &Q::scale3, "enable 3th axis", "scale 3", "offset 3"},
        {kEnable4Bit, &Q::enable4, &Q::offset4, &Q::scale4, "enable 4th axis", "scale 4", "offset 4"},
    }};
    return layout;
}

const text::Form<QuadAxisConfig>& quadAxisForm()
{
    using Q = QuadAxisConfig;
    static const text::Form<Q> form{"QuadAxisConfig", axis::TextFields(quadAxisLayout(), {
        axis::IgnoredSpecificSettings<Q>(),
    }), &AxisConfig::GetSamplingOptionDescription};
    return form;
}

}  // namespace

QuadAxisConfig::QuadAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_QUAD_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

// AxisConfig stands first in the base list, so it is built before GetHeaderSize() is asked where
// the sampling block starts; swapping the bases would break this.
QuadAxisConfig::QuadAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_QUAD_AXIS, data, length), SamplerConfig(data + GetHeaderSize(), length - GetHeaderSize())
{
    ReadAxes(BoundedBytes(data, length, "QuadAxisConfig", TAVORIN_HERE), *this, KnowsQuantity(),
             quadAxisLayout().ReadingInto(*this));
}

QuadAxisConfig::QuadAxisConfig(const std::wstring& text) : AxisConfig(CONFIG_QUAD_AXIS, text), SamplerConfig(text)
{
    quadAxisForm().Read(text, *this, TAVORIN_HERE);
}

bool QuadAxisConfig::KnowsQuantity() const
{
    return SpecificSensorSettings::GetType(CONFIG_QUAD_AXIS, sensorID) != VALUE_DISABLED;
}

void QuadAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // Uses the same layout and the same KnowsQuantity() answer as the reading constructor, so that
    // both directions agree on the body's shape.
    AppendDescriptor(bytes, AxesBody(*this, KnowsQuantity(), quadAxisLayout().WritingOf(*this, sensitivity)));
}

std::wstring QuadAxisConfig::ToString() const
{
    return quadAxisForm().Write(*this, AxisConfig::ToString() + SamplerConfig::ToString());
}

std::wstring QuadAxisConfig::ToSimpleString(unsigned short /*globalRate*/) const { return L"\n"; }

text::Bounds QuadAxisConfig::TextBounds(std::string& refusal) const
{
    return axis::SampledTextBounds(*this, quadAxisForm(), refusal);
}

boost::program_options::options_description QuadAxisConfig::GetOptionDescription() { return quadAxisForm().Describe(); }

std::pair<unsigned, Channel> QuadAxisConfig::GetChannel() const
{
    return axis::MakeChannel(*this, CONFIG_QUAD_AXIS, sensorID, quadAxisLayout().EnablesOf(*this), 4, GetRangeFactor());
}

}  // namespace tavorin
