/*
 * Reads and writes the event detection record as 17 bytes or as text. The sampling base always
 * handles the input first, and the detection fields are then taken from, or laid over, the same
 * leading bytes. That order matters in GetBytes, where the base's output is partly replaced. The
 * text form places the base's items in the middle of its own, and reads and lists its fields in a
 * different order from the one it writes them in.
 */
#include "data/config/DetectionConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"

namespace tavorin {
namespace {

// Bytes 0-3 hold the sampling part before the fields below are written over
// bits 3-7 of byte 0 and over bytes 1-3.
constexpr unsigned kDetectionFlagsByte = 0;
constexpr unsigned kAlgorithmByte = 1;
// From the threshold at byte 3 on, the fields follow without gaps: five 16-bit values at 3, 5, 7,
// 9 and 11, then a 32-bit value at 13-16, which gives the record length of 17.
constexpr unsigned kInputByte = 2;
constexpr unsigned kActionThresholdByte = 3;
constexpr unsigned kOffsetThresholdByte = 5;
constexpr unsigned kRestThresholdByte = 7;
constexpr unsigned kSmashThresholdByte = 9;
constexpr unsigned kMinimumVolumeByte = 11;
constexpr unsigned kGlobalSettingsByte = 13;

constexpr unsigned kDetectionTypeShift = 3;
constexpr unsigned kDetectionTypeMask = 0x07;
constexpr unsigned char kAdoptSettingsBit = 0x40;
constexpr unsigned char kEnableAlgorithmBit = 0x80;
constexpr unsigned char kResetAlgorithmBit = 0x01;
constexpr unsigned char kAdoptGlobalBit = 0x02;

// The qualified name calls the base version directly. A plain ToString() would dispatch back to
// DetectionConfig::ToString, which writes through the form that calls this function, and so
// recurse without end.
std::wstring samplingItems(const DetectionConfig& record) { return record.SamplingConfig::ToString(); }

const text::Form<DetectionConfig>& detectionForm()
{
    using D = DetectionConfig;
    // The list fixes the order in which items are written, with the sampling items between type
    // and inputSelection. The names at the end give a separate order for reading and help, where
    // type comes first, so a new or renamed field has to be changed in both places.
    static const text::Form<D> form = text::Form<D>{"DetectionConfig", {
        text::Flag("adoptSettings", &D::adoptSettings, false, "adopt given settings"),
        text::Flag("enableAlgorithm", &D::enableAlgorithm, false, "enable algorithm"),
        text::Flag("resetAlgorithm", &D::resetAlgorithm, false, "reset algorithm, e.g. after re-configuration"),
        text::Flag("adoptGlobal", &D::adoptGlobal, false, "adopt global detection settings"),
        // Bounded to the three bits the byte form has for it.
        text::Unsigned("type", &D::type, 0, {0, kDetectionTypeMask}, "type, 0:All, 1:Accel, 2:Gyro, 3:PIR, 4:Pressure"),
        text::BaseItems<D>(samplingItems),
        text::Unsigned("inputSelection", &D::inputSelection, 0, "input axis or channel to use").Cut(),
        text::Unsigned("actionThreshold", &D::actionThreshold, 0, "Threshold to use for action detection").Cut(),
        text::Unsigned("offsetThreshold", &D::offsetThreshold, 0, "Threshold to use for offset detection").Cut(),
        text::Unsigned("restThreshold", &D::restThreshold, 0, "Threshold to use for rest detection").Cut(),
        text::Unsigned("smashThreshold", &D::smashThreshold, 0, "Threshold to use for smash detection").Cut(),
        text::Unsigned("minimumVolume", &D::minimumVolume, 0, "minimum volume to consider").Cut(),
        text::Unsigned("globalSettings", &D::globalSettings, 0, "Updated global settings"),
    }, &SamplingConfig::GetOptionDescription}
        .ReadingAndHelpOrder({"type", "adoptSettings", "enableAlgorithm", "resetAlgorithm", "adoptGlobal",
                              "inputSelection", "actionThreshold", "offsetThreshold", "restThreshold", "smashThreshold",
                              "minimumVolume", "globalSettings"});
    return form;
}

}  // namespace

DetectionConfig::DetectionConfig(const unsigned char* bytes) : SamplingConfig(bytes)
{
    const unsigned char flags = bytes[kDetectionFlagsByte];
    const unsigned char algorithm = bytes[kAlgorithmByte];
    // A flags byte of 0x98 shifted right by 3 is 0x13, and the mask leaves type 3; bit 7 is set,
    // so the algorithm is enabled, and bit 6 is clear, so the settings are not adopted.
    type = (flags >> kDetectionTypeShift) & kDetectionTypeMask;
    adoptSettings = (flags & kAdoptSettingsBit) != 0;
    enableAlgorithm = (flags & kEnableAlgorithmBit) != 0;
    resetAlgorithm = (algorithm & kResetAlgorithmBit) != 0;
    adoptGlobal = (algorithm & kAdoptGlobalBit) != 0;
    inputSelection = bytes[kInputByte];
    actionThreshold = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kActionThresholdByte, 16));
    offsetThreshold = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kOffsetThresholdByte, 16));
    restThreshold = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kRestThresholdByte, 16));
    smashThreshold = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kSmashThresholdByte, 16));
    minimumVolume = static_cast<std::uint16_t>(utils::getUnsigned(bytes + kMinimumVolumeByte, 16));
    globalSettings = utils::getUnsigned(bytes + kGlobalSettingsByte, 32);
}

DetectionConfig::DetectionConfig(const std::wstring& text) : SamplingConfig(text)
{
    detectionForm().Read(text, *this, TAVORIN_HERE);
}

// Appends one record behind the existing content. The base writes first, the record is then
// brought to its full length with zeros, and only then is the pointer taken, since resizing can
// move the storage.
void DetectionConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    SamplingConfig::GetBytes(bytes);
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;

    // The type is cut to its three bits so that it never reaches the two flags above it.
    out[kDetectionFlagsByte] |= static_cast<unsigned char>((type & kDetectionTypeMask) << kDetectionTypeShift |
                                                  (adoptSettings ? kAdoptSettingsBit : 0) |
                                                  (enableAlgorithm ? kEnableAlgorithmBit : 0));
    // Assigned, not merged as byte 0 is: whatever the sampling part put here is dropped and bits
    // 2-7 become 0. Bytes 2 and 3 are overwritten in the same way, so this must stay after the
    // base call.
    out[kAlgorithmByte] = static_cast<unsigned char>((resetAlgorithm ? kResetAlgorithmBit : 0) |
                                                     (adoptGlobal ? kAdoptGlobalBit : 0));
    out[kInputByte] = inputSelection;
    utils::setUnsigned(out + kActionThresholdByte, actionThreshold, 16);
    utils::setUnsigned(out + kOffsetThresholdByte, offsetThreshold, 16);
    utils::setUnsigned(out + kRestThresholdByte, restThreshold, 16);
    utils::setUnsigned(out + kSmashThresholdByte, smashThreshold, 16);
    utils::setUnsigned(out + kMinimumVolumeByte, minimumVolume, 16);
    utils::setUnsigned(out + kGlobalSettingsByte, globalSettings, 32);
}

std::wstring DetectionConfig::ToString() const { return detectionForm().Write(*this); }

text::Bounds DetectionConfig::TextBounds(std::string& refusal) const
{
    // The base's bounds are worked out first. The check of the detection fields is passed as a
    // lambda, so it does not run before Then calls it.
    return text::Then(SamplingConfig::TextBounds(refusal), [&] { return detectionForm().Inside(*this, refusal); });
}

boost::program_options::options_description DetectionConfig::GetOptionDescription() { return detectionForm().Describe(); }

}  // namespace tavorin
