/*
 * Reads, writes and describes a two-axis sensor by means of the axis helpers shared with other
 * records. A layout table links each axis's enable bit to its fields, and both the byte form and
 * the text form are built from that table. The header belongs to one base and the sampling block
 * to the other, so construction runs through both before the axis fields are read. Whether the
 * sensor's quantity is known is asked again on writing, so both directions follow the same rule.
 */
#include "data/config/DualAxisConfig.h"

#include "data/TextForm.h"
#include "data/config/AxisFields.h"
#include "data/config/BoundedBytes.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {
namespace {

// Flag bits over the sampling block's bytes 2 and 3.
constexpr std::uint16_t kEnable1Bit = 0x0040;
constexpr std::uint16_t kEnable2Bit = 0x0080;
constexpr std::uint16_t kDualAxisWakeupBit = 0x0100;

const axis::Layout<DualAxisConfig>& dualAxisLayout()
{
    using D = DualAxisConfig;
    // One row per axis. The member pointers run enable, offset, scale, but the help strings run
    // enable, scale, offset.
    static const axis::Layout<D> layout{"DualAxisConfig", kDualAxisWakeupBit, {
        {kEnable1Bit, &D::enable1, &D::offset1, &D::scale1, "enable X axis", "scale X", "offset X"},
        {kEnable2Bit, &D::enable2, &D::offset2, &D::scale2, "enable Y axis", "scale Y", "offset Y"},
    }};
    return layout;
}

const text::Form<DualAxisConfig>& dualAxisForm()
{
    using D = DualAxisConfig;
    static const text::Form<D> form{"DualAxisConfig", axis::TextFields(dualAxisLayout(), {
        axis::IgnoredSpecificSettings<D>(),
    }), &AxisConfig::GetSamplingOptionDescription};
    return form;
}

}  // namespace

DualAxisConfig::DualAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_DUAL_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

// AxisConfig is the first base and so is complete before SamplerConfig starts, which lets
// GetHeaderSize() give the start of the sampling block.
DualAxisConfig::DualAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_DUAL_AXIS, data, length), SamplerConfig(data + GetHeaderSize(), length - GetHeaderSize())
{
    // Works on the whole descriptor, header included. KnowsQuantity depends on the sensorID that
    // the base has already read.
    ReadAxes(BoundedBytes(data, length, "DualAxisConfig", TAVORIN_HERE), *this, KnowsQuantity(),
             dualAxisLayout().ReadingInto(*this));
}

DualAxisConfig::DualAxisConfig(const std::wstring& text)
    : AxisConfig(CONFIG_DUAL_AXIS, text), SamplerConfig(text)
{
    dualAxisForm().Read(text, *this, TAVORIN_HERE);
}

bool DualAxisConfig::KnowsQuantity() const
{
    return SpecificSensorSettings::GetType(CONFIG_DUAL_AXIS, sensorID) != VALUE_DISABLED;
}

void DualAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    AppendDescriptor(bytes, AxesBody(*this, KnowsQuantity(), dualAxisLayout().WritingOf(*this, sensitivity)));
}

std::wstring DualAxisConfig::ToString() const
{
    return dualAxisForm().Write(*this, AxisConfig::ToString() + SamplerConfig::ToString());
}

std::wstring DualAxisConfig::ToSimpleString(unsigned short /*frequency*/) const { return L"\n"; }

text::Bounds DualAxisConfig::TextBounds(std::string& refusal) const
{
    return axis::SampledTextBounds(*this, dualAxisForm(), refusal);
}

boost::program_options::options_description DualAxisConfig::GetOptionDescription() { return dualAxisForm().Describe(); }

std::pair<unsigned, Channel> DualAxisConfig::GetChannel() const
{
    // The channel always states two values, even with an axis switched off; the enables are handed
    // over separately.
    return axis::MakeChannel(*this, CONFIG_DUAL_AXIS, sensorID, dualAxisLayout().EnablesOf(*this), 2, GetRangeFactor());
}

}  // namespace tavorin
