#include "data/config/QuadAxisConfig.h"

#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"

namespace tavorin {
namespace {

// Flag bits over the sampling block's bytes 2 and 3.
constexpr std::uint16_t kEnable1Bit = 0x0040;
constexpr std::uint16_t kEnable2Bit = 0x0080;
constexpr std::uint16_t kEnable3Bit = 0x0100;
constexpr std::uint16_t kEnable4Bit = 0x0200;
constexpr std::uint16_t kWakeupBit = 0x0400;

void dropSettings(QuadAxisConfig&, const std::string& value) { TAVORIN_LOG(-1, utils::str2wstr(value)); }

const text::Form<QuadAxisConfig>& form()
{
    using Q = QuadAxisConfig;
    static const text::Form<Q> form{"QuadAxisConfig", {
        text::Flag("enable1", &Q::enable1, true, "enable 1st axis"),
        text::Flag("enable2", &Q::enable2, true, "enable 2nd axis"),
        text::Flag("enable3", &Q::enable3, true, "enable 3th axis"),
        text::Flag("enable4", &Q::enable4, true, "enable 4th axis"),
        text::Flag("wakeupFromLowPower", &Q::wakeupFromLowPower, false, "enable wakeup from low power"),
        text::Flag("adoptScale", &Q::adoptScale, false, "adopt scale"),
        text::Float("scale1", &Q::scale1, 1.0f, "scale 1"),
        text::Float("scale2", &Q::scale2, 1.0f, "scale 2"),
        text::Float("scale3", &Q::scale3, 1.0f, "scale 3"),
        text::Float("scale4", &Q::scale4, 1.0f, "scale 4"),
        text::Flag("adoptOffset", &Q::adoptOffset, false, "adopt offset"),
        text::Signed("offset1", &Q::offset1, 0, "offset 1"),
        text::Signed("offset2", &Q::offset2, 0, "offset 2"),
        text::Signed("offset3", &Q::offset3, 0, "offset 3"),
        text::Signed("offset4", &Q::offset4, 0, "offset 4"),
        text::Unsigned("sensitivity", &Q::sensitivity, 1, "sensitivity").Cut(),
        // Accepted and logged; no settings are built.
        text::Custom<Q, std::string>("specificSensorSettings", "", "specificSensorSettings", nullptr, dropSettings)
            .WrittenWhen([](const Q&) { return false; }),
    }, &AxisConfig::GetSamplingOptionDescription};
    return form;
}

}  // namespace

QuadAxisConfig::QuadAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_QUAD_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

QuadAxisConfig::QuadAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_QUAD_AXIS, data, length), SamplerConfig(data + GetHeaderSize(), length - GetHeaderSize())
{
    if (!KnowsQuantity()) {
        unparsedData.erase(unparsedData.begin(), unparsedData.begin() + GetSize());
        return;
    }
    const BoundedBytes in(data, length, "QuadAxisConfig", TAVORIN_HERE);
    axis::Read(in, GetHeaderSize() + GetSize(), FlagBits(), GetResolution(),
               {{kEnable1Bit, &enable1, &offset1, &scale1},
                {kEnable2Bit, &enable2, &offset2, &scale2},
                {kEnable3Bit, &enable3, &offset3, &scale3},
                {kEnable4Bit, &enable4, &offset4, &scale4}},
               kWakeupBit, wakeupFromLowPower, sensitivity);
    unparsedData.clear();
}

QuadAxisConfig::QuadAxisConfig(const std::wstring& text) : AxisConfig(CONFIG_QUAD_AXIS, text), SamplerConfig(text)
{
    form().Read(text, *this, TAVORIN_HERE);
}

bool QuadAxisConfig::KnowsQuantity() const
{
    return SpecificSensorSettings::GetType(CONFIG_QUAD_AXIS, sensorID) != VALUE_DISABLED;
}

void QuadAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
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
                     {{kEnable1Bit, enable1, offset1, scale1},
                      {kEnable2Bit, enable2, offset2, scale2},
                      {kEnable3Bit, enable3, offset3, scale3},
                      {kEnable4Bit, enable4, offset4, scale4}},
                     kWakeupBit, wakeupFromLowPower, sensitivity, "QuadAxisConfig");
    }
    SetLength(bytes, start, bytes.size() - start);
}

std::wstring QuadAxisConfig::ToString() const
{
    return form().Write(*this, AxisConfig::ToString() + SamplerConfig::ToString());
}

std::wstring QuadAxisConfig::ToSimpleString(unsigned short /*globalRate*/) const { return L"\n"; }

boost::program_options::options_description QuadAxisConfig::GetOptionDescription() { return form().Describe(); }

std::pair<unsigned, Channel> QuadAxisConfig::GetChannel() const
{
    return axis::MakeChannel(*this, CONFIG_QUAD_AXIS, sensorID, {enable1, enable2, enable3, enable4}, 4,
                             GetRangeFactor());
}

}  // namespace tavorin
