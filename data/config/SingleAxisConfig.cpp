#include "data/config/SingleAxisConfig.h"

#include <exception>
#include <type_traits>

#include "data/SensorInfo.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {
namespace {

// Flag bit over the sampling block's bytes 2 and 3; offset and scale are
// flagged as for every axis descriptor.
constexpr std::uint16_t kWakeupBit = 0x0040;
// Position of the sampling block's byte 2, where the chip settings find their bits.
constexpr unsigned kFlagByte = 2;
// A revision-0 header counts 4-byte words: up to 3 zero bytes of padding
// may follow a channel list.
constexpr unsigned kRevision0Fill = 3;

using SettingsFromBytes = std::shared_ptr<SpecificSensorSettings> (*)(const unsigned char* data, unsigned offset,
                                                                     unsigned length, unsigned flagOffset,
                                                                     unsigned fill);
using SettingsFromText = std::shared_ptr<SpecificSensorSettings> (*)(const std::wstring& text);

// What a listed sensor's quantity brings: the class word of the text form,
// the readable label and range, and its payload.
struct QuantityForm {
    ValueType quantity;
    const wchar_t* classWord;
    const wchar_t* label;
    const wchar_t* range;
    SettingsFromBytes fromBytes;
    SettingsFromText fromText;
};

template <class Settings>
std::shared_ptr<SpecificSensorSettings> settingsFromBytes(const unsigned char* data, unsigned offset, unsigned length,
                                                          unsigned flagOffset, unsigned fill)
{
    if constexpr (std::is_same_v<Settings, VyraDAQSettings>) {
        return std::make_shared<Settings>(data, offset, length, fill);
    } else {
        return std::make_shared<Settings>(data, offset, length, flagOffset);
    }
}

template <class Settings>
QuantityForm quantityForm(ValueType quantity, const wchar_t* classWord, const wchar_t* label, const wchar_t* range)
{
    return {quantity, classWord, label, range, &settingsFromBytes<Settings>,
            [](const std::wstring& text) -> std::shared_ptr<SpecificSensorSettings> {
                return std::make_shared<Settings>(text);
            }};
}

const QuantityForm kQuantities[] = {
    quantityForm<BarometerSpecificSettings>(VALUE_PRESSURE, L"BarometerConfig", L"  Barometer: ",
                                            L", Range: 260 - 1260 hPa"),
    quantityForm<TemperatureMPUSpecificSettings>(VALUE_TEMPERATURE, L"TemperatureConfig", L"  Temperature: ",
                                                 L", Range: -40 - 85 °C"),
    // Sensor 2, a data-acquisition channel.
    quantityForm<VyraDAQSettings>(VALUE_ADC, L"VyraDAQChannel", L"  VyraDAQ Channel: ", L""),
};

const QuantityForm* formOf(std::uint8_t sensorID)
{
    const ValueType quantity = SpecificSensorSettings::GetType(CONFIG_SINGLE_AXIS, sensorID);
    for (const QuantityForm& candidate : kQuantities) {
        if (candidate.quantity == quantity) {
            return &candidate;
        }
    }
    return nullptr;
}

void readSettings(SingleAxisConfig& config, const std::string& value)
{
    const QuantityForm* quantity = formOf(config.GetSensorID());
    if (quantity == nullptr) {
        return;
    }
    try {
        config.specificSensorSettings = quantity->fromText(utils::str2wstr(value));
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"SingleAxisConfig " << utils::str2wstr(error.what()));
    }
}

void writeSettings(std::wostream& out, const SingleAxisConfig& config)
{
    out << L'"' << config.specificSensorSettings->ToString() << L'"';
}

const text::Form<SingleAxisConfig>& form()
{
    using S = SingleAxisConfig;
    static const text::Form<S> form{"SingleAxisConfig", {
        text::Flag("wakeupFromLowPower", &S::wakeupFromLowPower, false, "enable wakeup from low power"),
        text::Flag("adoptScale", &S::adoptScale, false, "adopt scale"),
        text::Float("scale1", &S::scale1, 1.0f, "scale"),
        text::Flag("adoptOffset", &S::adoptOffset, false, "adopt offset"),
        text::Signed("offset1", &S::offset1, 0, "offset"),
        text::Unsigned("sensitivity", &S::sensitivity, 1, "sensitivity").Cut(),
        // Read after the sensor id is known: the payload's class follows it.
        text::Custom<S, std::string>("specificSensorSettings", "", "specificSensorSettings", writeSettings,
                                     readSettings)
            .WrittenWhen([](const S& config) { return config.specificSensorSettings != nullptr; }),
    }, &AxisConfig::GetSamplingOptionDescription};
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
    const QuantityForm* quantity = formOf(sensorID);
    if (quantity == nullptr) {
        unparsedData.erase(unparsedData.begin(), unparsedData.begin() + GetSize());
        return;
    }
    const BoundedBytes in(data, length, "SingleAxisConfig", TAVORIN_HERE);
    bool alwaysEnabled = true;
    const unsigned position = axis::Read(in, GetHeaderSize() + GetSize(), FlagBits(), GetResolution(),
                                         {{0, &alwaysEnabled, &offset1, &scale1}}, kWakeupBit, wakeupFromLowPower,
                                         sensitivity);
    specificSensorSettings = quantity->fromBytes(data, position, length, GetHeaderSize() + kFlagByte,
                                                 headerRevision == 0 ? kRevision0Fill : 0);
    unparsedData.clear();
}

// Whatever type the text gives, this class is a configuration: a type of 1
// would turn it into a capability when written and read back.
SingleAxisConfig::SingleAxisConfig(const std::wstring& text)
    : AxisConfig(CONFIG_SINGLE_AXIS, text), SamplerConfig(text)
{
    descriptorType = AXIS_CONFIGURATION;
    form().Read(text, *this, TAVORIN_HERE);
}

std::vector<unsigned char> SingleAxisConfig::GetBodyBytes() const
{
    std::vector<unsigned char> body;
    SamplerConfig::GetBytes(body);
    if (formOf(sensorID) == nullptr) {
        RestoreFreeBits(body, 0);
        body.insert(body.end(), unparsedData.begin(), unparsedData.end());
        return body;
    }
    axis::Append(body, 0, GetResolution(), {{0, true, offset1, scale1}}, kWakeupBit, wakeupFromLowPower,
                 sensitivity, "SingleAxisConfig");
    if (specificSensorSettings) {
        specificSensorSettings->GetBytes(body, kFlagByte);
    }
    return body;
}

void SingleAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // Built first: a payload that cannot be written leaves `bytes` as it was.
    const std::vector<unsigned char> body = GetBodyBytes();
    const std::size_t start = bytes.size();
    AxisConfig::GetBytes(bytes);
    bytes.insert(bytes.end(), body.begin(), body.end());
    SetLength(bytes, start, bytes.size() - start);
}

std::wstring SingleAxisConfig::ToString() const
{
    const QuantityForm* quantity = formOf(sensorID);
    return form().Write((quantity != nullptr ? quantity->classWord : L"SingleAxisConfig") + AxisConfig::ToString() +
                            SamplerConfig::ToString(),
                        *this);
}

std::wstring SingleAxisConfig::ToSimpleString(unsigned short globalRate) const
{
    const QuantityForm* quantity = formOf(sensorID);
    if (quantity == nullptr) {
        return L"\n";
    }
    // A channel without a list reads as one with an empty list.
    const auto* list = dynamic_cast<const VyraDAQSettings*>(specificSensorSettings.get());
    return quantity->label + SamplerConfig::ToSimpleString(globalRate) + quantity->range +
           (list != nullptr ? list->ToSimpleString() : std::wstring()) + L"\n";
}

boost::program_options::options_description SingleAxisConfig::GetOptionDescription() { return form().Describe(); }

std::pair<unsigned, Channel> SingleAxisConfig::GetChannel() const
{
    return axis::MakeChannel(*this, CONFIG_SINGLE_AXIS, sensorID, {true}, 1, GetRangeFactor());
}

double SingleAxisConfig::GetRangeFactor() const { return SingleSensorInfo(sensorID).rangeFactor; }

std::uint32_t SingleAxisConfig::GetResolution() const { return SingleSensorInfo(sensorID).resolution; }

std::uint32_t SingleAxisConfig::GetMaxRate() const { return SingleSensorInfo(sensorID).maxRate; }

}  // namespace tavorin
