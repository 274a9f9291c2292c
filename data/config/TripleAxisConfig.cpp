/*
 * Reads, writes and describes the descriptor of a three-axis motion sensor. The sensor id leads to
 * a quantity, and the quantity selects the class of the chip settings, the name in the text form
 * and the unit in the readable summary. One axis layout ties each enable bit to its fields and
 * serves bytes, text and the channel alike. A sensor whose quantity is not in the table keeps no
 * chip settings, and its body is handled as unknown bytes. Scaling, resolution and maximum rate
 * are looked up from the sensor id and the current sensitivity.
 */
#include "data/config/TripleAxisConfig.h"

#include <exception>

#include "data/SensorInfo.h"
#include "data/TextForm.h"
#include "data/config/AxisFields.h"
#include "data/config/AxisQuantities.h"
#include "data/config/BoundedBytes.h"
#include "data/config/ChipSpecificSettings.h"

namespace tavorin {
namespace {

// Flag bits over the sampling block's bytes 2 and 3.
constexpr std::uint16_t kEnable1Bit = 0x0040;
constexpr std::uint16_t kEnable2Bit = 0x0080;
constexpr std::uint16_t kEnable3Bit = 0x0100;
// Lies next to the axis bits in the same 16-bit word: three enabled axes give 0x01C0, and with
// wake-up 0x03C0.
constexpr std::uint16_t kTripleAxisWakeupBit = 0x0200;
// Position of the sampling block's byte 2, where the chip settings find their bits.
constexpr unsigned kTripleAxisFlagByte = 2;
// A gyroscope in temperature compensation debug mode streams 6 values.
constexpr std::uint8_t kDebugGyroSensor = 1;
// Compared with gSensorMode, and counts only together with the sensor id above.
constexpr int kGyroDebugMode = 4;
// A compass range of 0 reads as its one supported range.
constexpr unsigned kCompassDefaultRange = 49;

// One row for each quantity this descriptor supports: the settings class, the word that opens the
// text form, the summary's label and the unit behind the range. A quantity without a row is
// treated as an unknown sensor throughout.
const axis::Quantity kQuantities[] = {
    axis::QuantityOf<AccelSpecificSettings>(VALUE_ACCELERATION, L"AccelConfig", L"  Accelerometer: ", L" g"),
    axis::QuantityOf<GyroSpecificSettings>(VALUE_GYROSCOPE, L"GyroConfig", L"  Gyroscope: ", L" °/s"),
    axis::QuantityOf<CompassSpecificSettings>(VALUE_COMPASS, L"CompassConfig", L"  Compass: ", L" gauss"),
    axis::QuantityOf<AccelHighGSpecificSettings>(VALUE_ACCELERATION_HIGH_G, L"AccelHighGConfig",
                                                 L"  Accelerometer (High G): ", L" g"),
};

// Gives null for a sensor without a row. Callers either test the result or pass the null check on
// as the "known" flag, and reading and writing must agree on it, since it decides how the body is
// laid out.
const axis::Quantity* quantityOf(const TripleAxisConfig& config)
{
    return axis::Find(kQuantities, SpecificSensorSettings::GetType(CONFIG_TRIPLE_AXIS, config.GetSensorID()));
}

const axis::Layout<TripleAxisConfig>& tripleAxisLayout()
{
    using T = TripleAxisConfig;
    // Each row binds a bit to its enable, offset and scale. Swapping members between rows would
    // exchange axes in bytes and text at once.
    static const axis::Layout<T> layout{"TripleAxisConfig", kTripleAxisWakeupBit, {
        {kEnable1Bit, &T::enable1, &T::offset1, &T::scale1, "enable X axis", "scale X", "offset X"},
        {kEnable2Bit, &T::enable2, &T::offset2, &T::scale2, "enable Y axis", "scale Y", "offset Y"},
        {kEnable3Bit, &T::enable3, &T::offset3, &T::scale3, "enable Z axis", "scale Z", "offset Z"},
    }};
    return layout;
}

const text::Form<TripleAxisConfig>& tripleAxisForm()
{
    // The settings are read after the sensor id is known: their class follows it.
    static const text::Form<TripleAxisConfig> form{
        "TripleAxisConfig", axis::TextFields(tripleAxisLayout(), {axis::SettingsField(&quantityOf, "TripleAxisConfig")}),
        &AxisConfig::GetSamplingOptionDescription};
    return form;
}

}  // namespace

TripleAxisConfig::TripleAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : AxisConfig(CONFIG_TRIPLE_AXIS, AXIS_CONFIGURATION, sensorID, headerRevision, sensorRevision)
{
}

// AxisConfig is the first base and so is complete when GetHeaderSize is called to find the
// sampling block. The sensitivity starts at 0 instead of the in-class 1, so a descriptor without a
// range does not appear to carry one.
TripleAxisConfig::TripleAxisConfig(const unsigned char* data, unsigned length)
    : AxisConfig(CONFIG_TRIPLE_AXIS, data, length), SamplerConfig(data + GetHeaderSize(), length - GetHeaderSize()),
      sensitivity(0)
{
    // Possible only now, as the sensor id comes from the header that AxisConfig has read.
    const axis::Quantity* quantity = quantityOf(*this);
    const std::optional<unsigned> position =
        ReadAxes(BoundedBytes(data, length, "TripleAxisConfig", TAVORIN_HERE), *this, quantity != nullptr,
                 tripleAxisLayout().ReadingInto(*this));
    // The quantity is not tested again here: this relies on ReadAxes returning a position only
    // when it was told that the quantity is known.
    if (position) {
        // The chip settings also have bits inside the sampling block, so they get the position of
        // its byte 2, counted from the start of the descriptor.
        specificSensorSettings = quantity->fromBytes(data, *position, length, GetHeaderSize() + kTripleAxisFlagByte, 0);
    }
    // Held as the chip's range that covers it, which is what samples are
    // scaled by and what is written back.
    sensitivity = TripleSensorInfo(sensorID, sensitivity).sensitivity;
}

// Both bases read their own fields from the same text before the form does. The range look-up of
// the byte constructor is not repeated here; GetBytes does it when writing.
TripleAxisConfig::TripleAxisConfig(const std::wstring& text)
    : AxisConfig(CONFIG_TRIPLE_AXIS, text), SamplerConfig(text)
{
    tripleAxisForm().Read(text, *this, TAVORIN_HERE);
}

void TripleAxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // The range written is the chip's range that covers the sensitivity.
    AppendDescriptor(bytes, AxesBody(*this, quantityOf(*this) != nullptr,
                                     tripleAxisLayout().WritingOf(*this, TripleSensorInfo(sensorID, sensitivity).sensitivity),
                                     axis::SettingsBytes(specificSensorSettings)));
}

std::wstring TripleAxisConfig::ToString() const
{
    // The opening word follows the quantity, so a gyroscope is written as GyroConfig, and an
    // unknown sensor falls back to TripleAxisConfig. The header and sampling texts come next.
    const axis::Quantity* quantity = quantityOf(*this);
    return tripleAxisForm().Write((quantity != nullptr ? quantity->classWord : L"TripleAxisConfig") + AxisConfig::ToString() +
                            SamplerConfig::ToString(),
                        *this);
}

std::wstring TripleAxisConfig::ToSimpleString(unsigned short globalRate) const
{
    const axis::Quantity* quantity = quantityOf(*this);
    // Without a quantity there is neither label nor unit, so the summary is an empty line.
    if (quantity == nullptr) {
        return L"\n";
    }
    // Affects the display alone: a compass holding 0 is shown as ±49 gauss while the field stays
    // 0.
    const unsigned range =
        quantity->quantity == VALUE_COMPASS && sensitivity == 0 ? kCompassDefaultRange : sensitivity;
    return quantity->label + SamplerConfig::ToSimpleString(globalRate) + L", Range: ±" + std::to_wstring(range) +
           quantity->detail + L"\n";
}

text::Bounds TripleAxisConfig::TextBounds(std::string& refusal) const
{
    return axis::SampledTextBounds(*this, tripleAxisForm(), refusal);
}

boost::program_options::options_description TripleAxisConfig::GetOptionDescription() { return tripleAxisForm().Describe(); }

std::pair<unsigned, Channel> TripleAxisConfig::GetChannel() const
{
    // The cast gives null both for empty settings and for those of another quantity, so no
    // separate test is needed.
    const auto* gyro = dynamic_cast<const GyroSpecificSettings*>(specificSensorSettings.get());
    const bool debugValues = sensorID == kDebugGyroSensor && gyro != nullptr && gyro->gSensorMode == kGyroDebugMode;
    // The value count does not shrink with disabled axes; the enables are handed over separately.
    return axis::MakeChannel(*this, CONFIG_TRIPLE_AXIS, sensorID, tripleAxisLayout().EnablesOf(*this), debugValues ? 6 : 3,
                             GetRangeFactor());
}

// Looked up anew on each call, so a changed sensitivity takes effect at once here and in the two
// getters below.
double TripleAxisConfig::GetRangeFactor() const { return TripleSensorInfo(sensorID, sensitivity).rangeFactor; }

std::uint32_t TripleAxisConfig::GetResolution() const { return TripleSensorInfo(sensorID, sensitivity).resolution; }

std::uint32_t TripleAxisConfig::GetMaxRate() const { return TripleSensorInfo(sensorID, sensitivity).maxRate; }

}  // namespace tavorin
