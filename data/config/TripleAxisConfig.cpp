#include "data/config/TripleAxisConfig.h"

#include <exception>

#include "data/SensorInfo.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/ChipSpecificSettings.h"

namespace tavorin {
namespace {

// Flag bits over the sampling block's bytes 2 and 3.
constexpr std::uint16_t kEnable1Bit = 0x0040;
constexpr std::uint16_t kEnable2Bit = 0x0080;
constexpr std::uint16_t kEnable3Bit = 0x0100;
constexpr std::uint16_t kWakeupBit = 0x0200;
// Position of the sampling block's byte 2, where the chip settings find their bits.
constexpr unsigned kFlagByte = 2;
// A gyroscope in temperature compensation debug mode streams 6 values.
constexpr std::uint8_t kDebugGyroSensor = 1;
constexpr int kGyroDebugMode = 4;
// A compass range of 0 reads as its one supported range.
constexpr unsigned kCompassDefaultRange = 49;

using SettingsFromBytes = std::shared_ptr<SpecificSensorSettings> (*)(const unsigned char* data, unsigned offset,
                                                                     unsigned length, unsigned flagOffset);
using SettingsFromText = std::shared_ptr<SpecificSensorSettings> (*)(const std::wstring& text);

// What a quantity brings: the class word of the text form, the readable
// label and unit, and its per-chip settings.
struct QuantityForm {
    ValueType quantity;
    const wchar_t* classWord;
    const wchar_t* label;
    const wchar_t* unit;
    SettingsFromBytes fromBytes;
    SettingsFromText fromText;
};

template <class Settings>
QuantityForm quantityForm(ValueType quantity, const wchar_t* classWord, const wchar_t* label, const wchar_t* unit)
{
    return {quantity, classWord, label, unit,
            [](const unsigned char* data, unsigned offset, unsigned length,
               unsigned flagOffset) -> std::shared_ptr<SpecificSensorSettings> {
                return std::make_shared<Settings>(data, offset, length, flagOffset);
            },
            [](const std::wstring& text) -> std::shared_ptr<SpecificSensorSettings> {
                return std::make_shared<Settings>(text);
            }};
}

const QuantityForm kQuantities[] = {
    quantityForm<AccelSpecificSettings>(VALUE_ACCELERATION, L"AccelConfig", L"  Accelerometer: ", L" g"),
    quantityForm<GyroSpecificSettings>(VALUE_GYROSCOPE, L"GyroConfig", L"  Gyroscope: ", L" °/s"),
    quantityForm<CompassSpecificSettings>(VALUE_COMPASS, L"CompassConfig", L"  Compass: ", L" gauss"),
    quantityForm<AccelHighGSpecificSettings>(VALUE_ACCELERATION_HIGH_G, L"AccelHighGConfig",
                                             L"  Accelerometer (High G): ", L" g"),
};

const QuantityForm* formOf(ValueType quantity)
{
    for (const QuantityForm& candidate : kQuantities) {
        if (candidate.quantity == quantity) {
            return &candidate;
        }
    }
    return nullptr;
}

void readSettings(TripleAxisConfig& config, const std::string& value)
{
    const QuantityForm* quantity = formOf(SpecificSensorSettings::GetType(CONFIG_TRIPLE_AXIS, config.GetSensorID()));
    if (quantity == nullptr) {
        return;
    }
    try {
        config.specificSensorSettings = quantity->fromText(utils::str2wstr(value));
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"TripleAxisConfig " << utils::str2wstr(error.what()));
    }
}

void writeSettings(std::wostream& out, const TripleAxisConfig& config)
{
    out << L'"' << config.specificSensorSettings->ToString() << L'"';
}

const text::Form<TripleAxisConfig>& form()
{
    using T = TripleAxisConfig;
    static const text::Form<T> form{"TripleAxisConfig", {
        text::Flag("enable1", &T::enable1, true, "enable X axis"),
        text::Flag("enable2", &T::enable2, true, "enable Y axis"),
        text::Flag("enable3", &T::enable3, true, "enable Z axis"),
        text::Flag("wakeupFromLowPower", &T::wakeupFromLowPower, false, "enable wakeup from low power"),
        text::Flag("adoptScale", &T::adoptScale, false, "adopt scale"),
        text::Float("scale1", &T::scale1, 1.0f, "scale X"),
        text::Float("scale2", &T::scale2, 1.0f, "scale Y"),
        text::Float("scale3", &T::scale3, 1.0f, "scale Z"),
        text::Flag("adoptOffset", &T::adoptOffset, false, "adopt offset"),
        text::Signed("offset1", &T::offset1, 0, "offset X"),
        text::Signed("offset2", &T::offset2, 0, "offset Y"),
        text::Signed("offset3", &T::offset3, 0, "offset Z"),
        text::Unsigned("sensitivity", &T::sensitivity, 1, "sensitivity").Cut(),
        // Read after the sensor id is known: the settings' class follows it.
        text::Custom<T, std::string>("specificSensorSettings", "", "specificSensorSettings", writeSettings,
                                     readSettings)
            .WrittenWhen([](const T& config) { return config.specificSensorSettings != nullptr; }),
    }, &AxisConfig::GetSamplingOptionDescription};
    return form;
}

}  // namespace

TripleAxisConfig::TripleAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_TRIPLE_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

TripleAxisConfig::TripleAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_TRIPLE_AXIS, data, length), SamplerConfig(data + GetHeaderSize(), length - GetHeaderSize()),
      sensitivity(0)
{
    const QuantityForm* quantity = formOf(Quantity());
    if (quantity == nullptr) {
        unparsedData.erase(unparsedData.begin(), unparsedData.begin() + GetSize());
        return;
    }
    const BoundedBytes in(data, length, "TripleAxisConfig", TAVORIN_HERE);
    const unsigned position = axis::Read(in, GetHeaderSize() + GetSize(), FlagBits(), GetResolution(),
                                         {{kEnable1Bit, &enable1, &offset1, &scale1},
                                          {kEnable2Bit, &enable2, &offset2, &scale2},
                                          {kEnable3Bit, &enable3, &offset3, &scale3}},
                                         kWakeupBit, wakeupFromLowPower, sensitivity);
    specificSensorSettings = quantity->fromBytes(data, position, length, GetHeaderSize() + kFlagByte);
    unparsedData.clear();
}

TripleAxisConfig::TripleAxisConfig(const std::wstring& text)
    : AxisConfig(CONFIG_TRIPLE_AXIS, text), SamplerConfig(text)
{
    form().Read(text, *this, TAVORIN_HERE);
}

ValueType TripleAxisConfig::Quantity() const { return SpecificSensorSettings::GetType(CONFIG_TRIPLE_AXIS, sensorID); }

void TripleAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    AxisConfig::GetBytes(bytes);
    const std::size_t block = bytes.size();
    SamplerConfig::GetBytes(bytes);
    if (formOf(Quantity()) == nullptr) {
        RestoreFreeBits(bytes, block);
        bytes.insert(bytes.end(), unparsedData.begin(), unparsedData.end());
    } else {
        // The range written is the chip's range that covers the sensitivity.
        axis::Append(bytes, block, GetResolution(),
                     {{kEnable1Bit, enable1, offset1, scale1},
                      {kEnable2Bit, enable2, offset2, scale2},
                      {kEnable3Bit, enable3, offset3, scale3}},
                     kWakeupBit, wakeupFromLowPower, TripleSensorInfo(sensorID, sensitivity).sensitivity,
                     "TripleAxisConfig");
        if (specificSensorSettings) {
            specificSensorSettings->GetBytes(bytes, block + kFlagByte);
        }
    }
    SetLength(bytes, start, bytes.size() - start);
}

std::wstring TripleAxisConfig::ToString() const
{
    const QuantityForm* quantity = formOf(Quantity());
    return form().Write((quantity != nullptr ? quantity->classWord : L"TripleAxisConfig") + AxisConfig::ToString() +
                            SamplerConfig::ToString(),
                        *this);
}

std::wstring TripleAxisConfig::ToSimpleString(unsigned short globalRate) const
{
    const QuantityForm* quantity = formOf(Quantity());
    if (quantity == nullptr) {
        return L"\n";
    }
    const unsigned range =
        quantity->quantity == VALUE_COMPASS && sensitivity == 0 ? kCompassDefaultRange : sensitivity;
    return quantity->label + SamplerConfig::ToSimpleString(globalRate) + L", Range: ±" + std::to_wstring(range) +
           quantity->unit + L"\n";
}

boost::program_options::options_description TripleAxisConfig::GetOptionDescription() { return form().Describe(); }

std::pair<unsigned, Channel> TripleAxisConfig::GetChannel() const
{
    const auto* gyro = dynamic_cast<const GyroSpecificSettings*>(specificSensorSettings.get());
    const bool debugValues = sensorID == kDebugGyroSensor && gyro != nullptr && gyro->gSensorMode == kGyroDebugMode;
    return axis::MakeChannel(*this, CONFIG_TRIPLE_AXIS, sensorID, {enable1, enable2, enable3}, debugValues ? 6 : 3,
                             GetRangeFactor());
}

double TripleAxisConfig::GetRangeFactor() const { return TripleSensorInfo(sensorID, sensitivity).rangeFactor; }

std::uint32_t TripleAxisConfig::GetResolution() const { return TripleSensorInfo(sensorID, sensitivity).resolution; }

std::uint32_t TripleAxisConfig::GetMaxRate() const { return TripleSensorInfo(sensorID, sensitivity).maxRate; }

}  // namespace tavorin
