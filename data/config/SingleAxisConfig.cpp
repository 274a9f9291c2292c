#include "data/config/SingleAxisConfig.h"

#include <exception>
#include <type_traits>

#include "data/SensorInfo.h"
#include "data/TextForm.h"
#include "data/config/AxisFields.h"
#include "data/config/AxisQuantities.h"
#include "data/config/BoundedBytes.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {
namespace {

// Flag bit over the sampling block's bytes 2 and 3; offset and scale are
// flagged as for every axis descriptor.
constexpr std::uint16_t kSingleAxisWakeupBit = 0x0040;
// Position of the sampling block's byte 2, where the chip settings find their bits.
constexpr unsigned kSingleAxisFlagByte = 2;
// A revision-0 header counts 4-byte words: up to 3 zero bytes of padding
// may follow a channel list.
constexpr unsigned kSingleAxisRevision0Fill = 3;

const axis::Quantity kQuantities[] = {
    axis::QuantityOf<BarometerSpecificSettings>(VALUE_PRESSURE, L"BarometerConfig", L"  Barometer: ",
                                                L", Range: 260 - 1260 hPa"),
    axis::QuantityOf<TemperatureMPUSpecificSettings>(VALUE_TEMPERATURE, L"TemperatureConfig", L"  Temperature: ",
                                                     L", Range: -40 - 85 °C"),
    // Sensor 2, a data-acquisition channel.
    axis::QuantityOf<VyraDAQSettings>(VALUE_ADC, L"VyraDAQChannel", L"  VyraDAQ Channel: ", L""),
};

const axis::Quantity* quantityOf(const SingleAxisConfig& config)
{
    return axis::Find(kQuantities, SpecificSensorSettings::GetType(CONFIG_SINGLE_AXIS, config.GetSensorID()));
}

const axis::Layout<SingleAxisConfig>& singleAxisLayout()
{
    using S = SingleAxisConfig;
    static const axis::Layout<S> layout{"SingleAxisConfig", kSingleAxisWakeupBit, {
        {0, nullptr, &S::offset1, &S::scale1, "", "scale", "offset"},
    }};
    return layout;
}

const text::Form<SingleAxisConfig>& singleAxisForm()
{
    // The settings are read after the sensor id is known: their class follows it.
    static const text::Form<SingleAxisConfig> form{
        "SingleAxisConfig", axis::TextFields(singleAxisLayout(), {axis::SettingsField(&quantityOf, "SingleAxisConfig")}),
        &AxisConfig::GetSamplingOptionDescription};
    return form;
}

}  // namespace

SingleAxisConfig::SingleAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_SINGLE_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

SingleAxisConfig::SingleAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_SINGLE_AXIS, data, length), SamplerConfig(data + GetHeaderSize(), length - GetHeaderSize())
{
    descriptorType = AXIS_CONFIGURATION;
    const axis::Quantity* quantity = quantityOf(*this);
    const std::optional<unsigned> position =
        ReadAxes(BoundedBytes(data, length, "SingleAxisConfig", TAVORIN_HERE), *this, quantity != nullptr,
                 singleAxisLayout().ReadingInto(*this));
    if (position) {
        specificSensorSettings = quantity->fromBytes(data, *position, length, GetHeaderSize() + kSingleAxisFlagByte,
                                                     headerRevision == 0 ? kSingleAxisRevision0Fill : 0);
    }
}

// Whatever type the text gives, this class is a configuration: a type of 1
// would turn it into a capability when written and read back.
SingleAxisConfig::SingleAxisConfig(const std::wstring& text)
    : AxisConfig(CONFIG_SINGLE_AXIS, text), SamplerConfig(text)
{
    descriptorType = AXIS_CONFIGURATION;
    singleAxisForm().Read(text, *this, TAVORIN_HERE);
}

std::vector<unsigned char> SingleAxisConfig::GetBodyBytes() const
{
    return AxesBody(*this, quantityOf(*this) != nullptr, singleAxisLayout().WritingOf(*this, sensitivity),
                    axis::SettingsBytes(specificSensorSettings));
}

void SingleAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const { AppendDescriptor(bytes, GetBodyBytes()); }

std::wstring SingleAxisConfig::ToString() const
{
    const axis::Quantity* quantity = quantityOf(*this);
    return singleAxisForm().Write((quantity != nullptr ? quantity->classWord : L"SingleAxisConfig") + AxisConfig::ToString() +
                            SamplerConfig::ToString(),
                        *this);
}

std::wstring SingleAxisConfig::ToSimpleString(unsigned short globalRate) const
{
    const axis::Quantity* quantity = quantityOf(*this);
    if (quantity == nullptr) {
        return L"\n";
    }
    // A channel without a list reads as one with an empty list.
    const auto* list = dynamic_cast<const VyraDAQSettings*>(specificSensorSettings.get());
    return quantity->label + SamplerConfig::ToSimpleString(globalRate) + quantity->detail +
           (list != nullptr ? list->ToSimpleString() : std::wstring()) + L"\n";
}

text::Bounds SingleAxisConfig::TextBounds(std::string& refusal) const
{
    return axis::SampledTextBounds(*this, singleAxisForm(), refusal);
}

boost::program_options::options_description SingleAxisConfig::GetOptionDescription() { return singleAxisForm().Describe(); }

std::pair<unsigned, Channel> SingleAxisConfig::GetChannel() const
{
    return axis::MakeChannel(*this, CONFIG_SINGLE_AXIS, sensorID, singleAxisLayout().EnablesOf(*this), 1, GetRangeFactor());
}

double SingleAxisConfig::GetRangeFactor() const { return SingleSensorInfo(sensorID).rangeFactor; }

std::uint32_t SingleAxisConfig::GetResolution() const { return SingleSensorInfo(sensorID).resolution; }

std::uint32_t SingleAxisConfig::GetMaxRate() const { return SingleSensorInfo(sensorID).maxRate; }

}  // namespace tavorin
