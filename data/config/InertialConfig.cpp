/*
 * Converts the offset and scale block of a motion record between its 16 wire bytes, its text form
 * and its fields. Each direction runs the SamplingConfig part first and then adds its own: the
 * byte constructor picks up from byte 4, GetBytes fills in behind the base's output, and the text
 * functions combine the base's result with that of one form. Reader and writer use the same byte
 * positions, so moving a field changes both.
 */
#include "data/config/InertialConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

// Bytes 0-3 are the sampling part.
constexpr unsigned kInertialFlagsByte = 0;
// Six fields, two bytes apart: the last one starts at byte 14 and ends the block at byte 15.
constexpr unsigned kOffsetXByte = 4;
constexpr unsigned kOffsetYByte = 6;
constexpr unsigned kOffsetZByte = 8;
constexpr unsigned kScaleXByte = 10;
constexpr unsigned kScaleYByte = 12;
constexpr unsigned kScaleZByte = 14;

constexpr unsigned char kInertialAdoptOffsetBit = 0x10;
constexpr unsigned char kInertialAdoptScaleBit = 0x20;

const text::Form<InertialConfig>& inertialForm()
{
    using I = InertialConfig;
    const text::Range<float> scaleBounds{kLowestScale, kHighestScale};
    // Built on the first call and then reused. The list puts the scale keys first, while
    // ReadingAndHelpOrder names the same eight keys with both adopt flags first.
    static const text::Form<I> form = text::Form<I>{"InertialConfig", {
        text::Flag("adoptScale", &I::adoptScale, false, "adopt scale"),
        text::Float("scaleX", &I::scaleX, 1.0f, scaleBounds, "scaleX"),
        text::Float("scaleY", &I::scaleY, 1.0f, scaleBounds, "scaleY"),
        text::Float("scaleZ", &I::scaleZ, 1.0f, scaleBounds, "scaleZ"),
        text::Flag("adoptOffset", &I::adoptOffset, false, "adopt offset"),
        text::Signed("offsetX", &I::offsetX, 0, "offsetX").Cut(),
        text::Signed("offsetY", &I::offsetY, 0, "offsetY").Cut(),
        text::Signed("offsetZ", &I::offsetZ, 0, "offsetZ").Cut(),
    }, &SamplingConfig::GetOptionDescription}
        .ReadingAndHelpOrder({"adoptOffset", "adoptScale", "offsetX", "offsetY", "offsetZ", "scaleX", "scaleY",
                              "scaleZ"});
    return form;
}

// A zero scale would wipe out the axis; it reads as no scaling.
float nonZeroScale(float scale) { return scale == 0.0f ? 1.0f : scale; }

}  // namespace

// No length is passed, so the caller must provide the whole 16-byte block.
InertialConfig::InertialConfig(const unsigned char* bytes) : SamplingConfig(bytes)
{
    offsetX = static_cast<std::int16_t>(utils::getSigned(bytes + kOffsetXByte, 16));
    offsetY = static_cast<std::int16_t>(utils::getSigned(bytes + kOffsetYByte, 16));
    offsetZ = static_cast<std::int16_t>(utils::getSigned(bytes + kOffsetZByte, 16));
    scaleX = nonZeroScale(readScale(bytes + kScaleXByte));
    scaleY = nonZeroScale(readScale(bytes + kScaleYByte));
    scaleZ = nonZeroScale(readScale(bytes + kScaleZByte));
    // Likewise a zero modulus, which would leave the sensor without a rate.
    if (mod == 0) {
        mod = 1;
    }
}

InertialConfig::InertialConfig(const std::wstring& text) : SamplingConfig(text)
{
    inertialForm().Read(text, *this, TAVORIN_HERE);
}

void InertialConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    SamplingConfig::GetBytes(bytes);
    // Zero-fills from the end of the base's output to 16 bytes. The pointer is taken only
    // afterwards, because resizing may move the buffer.
    bytes.resize(start + kLength, 0);
    unsigned char* out = bytes.data() + start;

    // ORed in, so that the sampling bits already in byte 0 survive; both flags together add 0x30.
    out[kInertialFlagsByte] |= (adoptOffset ? kInertialAdoptOffsetBit : 0) | (adoptScale ? kInertialAdoptScaleBit : 0);
    utils::setSigned(out + kOffsetXByte, offsetX, 16);
    utils::setSigned(out + kOffsetYByte, offsetY, 16);
    utils::setSigned(out + kOffsetZByte, offsetZ, 16);
    writeScale(out + kScaleXByte, scaleX);
    writeScale(out + kScaleYByte, scaleY);
    writeScale(out + kScaleZByte, scaleZ);
}

std::wstring InertialConfig::ToString() const { return SamplingConfig::ToString() + inertialForm().Items(*this); }

text::Bounds InertialConfig::TextBounds(std::string& refusal) const
{
    // The own check is handed over as a lambda, so it runs only if Then calls it.
    return text::Then(SamplingConfig::TextBounds(refusal), [&] { return inertialForm().Inside(*this, refusal); });
}

boost::program_options::options_description InertialConfig::GetOptionDescription() { return inertialForm().Describe(); }

}  // namespace tavorin
