#include "data/config/DualAxisConfig.h"

#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {
namespace {

// Flag bits over the sampling block's bytes 2 and 3.
constexpr std::uint16_t kEnable1Bit = 0x0040;
constexpr std::uint16_t kEnable2Bit = 0x0080;
constexpr std::uint16_t kWakeupBit = 0x0100;

void logSettings(DualAxisConfig&, const std::string& value) { TAVORIN_LOG(-1, utils::str2wstr(value)); }

const text::Form<DualAxisConfig>& form()
{
    using D = DualAxisConfig;
    static const text::Form<D> form{"DualAxisConfig", {
        text::Flag("enable1", &D::enable1, true, "enable X axis"),
        text::Flag("enable2", &D::enable2, true, "enable Y axis"),
        text::Flag("wakeupFromLowPower", &D::wakeupFromLowPower, false, "enable wakeup from low power"),
        text::Flag("adoptScale", &D::adoptScale, false, "adopt scale"),
        text::Float("scale1", &D::scale1, 1.0f, "scale X"),
        text::Float("scale2", &D::scale2, 1.0f, "scale Y"),
        text::Flag("adoptOffset", &D::adoptOffset, false, "adopt offset"),
        text::Signed("offset1", &D::offset1, 0, "offset X"),
        text::Signed("offset2", &D::offset2, 0, "offset Y"),
        text::Unsigned("sensitivity", &D::sensitivity, 1, "sensitivity").Cut(),
        // Accepted and logged; this descriptor holds no specific settings.
        text::Custom<D, std::string>("specificSensorSettings", "", "specificSensorSettings", nullptr, logSettings)
            .WrittenWhen([](const D&) { return false; }),
    }, &AxisConfig::GetSamplingOptionDescription};
    return form;
}

}  // namespace

DualAxisConfig::DualAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_DUAL_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

DualAxisConfig::DualAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_DUAL_AXIS, data, length), SamplerConfig(data + GetHeaderSize(), length - GetHeaderSize())
{
    if (!KnowsQuantity()) {
        unparsedData.erase(unparsedData.begin(), unparsedData.begin() + GetSize());
        return;
    }
    const BoundedBytes in(data, length, "DualAxisConfig", TAVORIN_HERE);
    axis::Read(in, GetHeaderSize() + GetSize(), FlagBits(), GetResolution(),
               {{kEnable1Bit, &enable1, &offset1, &scale1}, {kEnable2Bit, &enable2, &offset2, &scale2}}, kWakeupBit,
               wakeupFromLowPower, sensitivity);
    unparsedData.clear();
}

DualAxisConfig::DualAxisConfig(const std::wstring& text)
    : AxisConfig(CONFIG_DUAL_AXIS, text), SamplerConfig(text)
{
    form().Read(text, *this, TAVORIN_HERE);
}

bool DualAxisConfig::KnowsQuantity() const
{
    return SpecificSensorSettings::GetType(CONFIG_DUAL_AXIS, sensorID) != VALUE_DISABLED;
}

void DualAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    AxisConfig::GetBytes(bytes);
    const std::size_t block = bytes.size();
    SamplerConfig::GetBytes(bytes);
    if (!KnowsQuantity()) {
        RestoreFreeBits(bytes, block);
        bytes.insert(bytes.end(), unparsedData.begin(), unparsedData.end());
    } else {
        axis::Append(bytes, block, GetResolution(),
                     {{kEnable1Bit, enable1, offset1, scale1}, {kEnable2Bit, enable2, offset2, scale2}}, kWakeupBit,
                     wakeupFromLowPower, sensitivity, "DualAxisConfig");
    }
    SetLength(bytes, start, bytes.size() - start);
}

std::wstring DualAxisConfig::ToString() const
{
    return form().Write(*this, AxisConfig::ToString() + SamplerConfig::ToString());
}

std::wstring DualAxisConfig::ToSimpleString(unsigned short /*frequency*/) const { return L"\n"; }

boost::program_options::options_description DualAxisConfig::GetOptionDescription() { return form().Describe(); }

std::pair<unsigned, Channel> DualAxisConfig::GetChannel() const
{
    return axis::MakeChannel(*this, CONFIG_DUAL_AXIS, sensorID, {enable1, enable2}, 2, GetRangeFactor());
}

}  // namespace tavorin
