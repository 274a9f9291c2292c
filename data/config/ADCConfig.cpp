/*
 * Converts the 16-byte two-input ADC record to and from bytes and option text, and maps between
 * input numbers and the bits of channelMap. The sampling part belongs to SamplingConfig, which
 * runs first in each direction; this code then adds its own fields around it. Both share byte 0,
 * so the write path merges its flags into what the base wrote.
 */
#include "data/config/ADCConfig.h"

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/RecordFields.h"

namespace tavorin {
namespace {

// Bytes 0 and 2-3 hold the sampling part; bytes 8-9 and 14-15 are reserved.
constexpr unsigned kADCFlagsByte = 0;
constexpr unsigned kChannelMapByte = 1;
constexpr unsigned kOffset1Byte = 4;
constexpr unsigned kOffset2Byte = 6;
constexpr unsigned kScale1Byte = 10;
constexpr unsigned kScale2Byte = 12;

constexpr unsigned char kADCAdoptOffsetBit = 0x10;
constexpr unsigned char kADCAdoptScaleBit = 0x20;
constexpr unsigned char kAsGpio1Bit = 0x40;
constexpr unsigned char kAsGpio2Bit = 0x80;

// The map travels in one byte, so eight inputs are as many as it can name.
constexpr unsigned kInputs = 8;

// The map bit of an input; none for ADC_CHANNEL_NONE and anything beyond it.
unsigned inputBit(ADCChannel input) { return input < kInputs ? 1u << input : 0u; }

// Items are written in the order listed, with the sampling items in the middle, while reading and
// help follow the separate order given at the end. A new item needs a place in both.
const text::Form<ADCConfig>& adcForm()
{
    using A = ADCConfig;
    const text::Range<float> scaleBounds{kLowestScale, kHighestScale};
    static const text::Form<A> form = text::Form<A>{"ADCConfig", {
        text::Unsigned("channelMap", &A::channelMap, 0,
                       "channel map bits, set 2 bits (bit 0=A2/VBAT,A0,A1,A3,A4,A5,A6,A7)").Cut(),
        text::Flag("asGPIO1", &A::asGPIO1, false, "use channel 1 as GPIO"),
        text::Flag("asGPIO2", &A::asGPIO2, false, "use channel 2 as GPIO"),
        text::BaseItems<A>([](const A& record) { return record.SamplingConfig::ToString(); }),
        text::Flag("adoptScale", &A::adoptScale, false, "adopt scale"),
        text::Float("scale1", &A::scale1, 1.0f, scaleBounds, "scale first channel"),
        text::Float("scale2", &A::scale2, 1.0f, scaleBounds, "scale second channel"),
        text::Flag("adoptOffset", &A::adoptOffset, false, "adopt offset"),
        text::Signed("offset1", &A::offset1, 0, "offset first channel").Cut(),
        text::Signed("offset2", &A::offset2, 0, "offset second channel").Cut(),
    }, &SamplingConfig::GetOptionDescription}
        .ReadingAndHelpOrder({"adoptOffset", "adoptScale", "asGPIO1", "asGPIO2", "offset1", "offset2", "scale1",
                              "scale2", "channelMap"});
    return form;
}

}  // namespace

// The map is taken as it is, even with more or fewer than two bits set; Get copes with either.
ADCConfig::ADCConfig(const unsigned char* bytes) : SamplingConfig(bytes)
{
    const unsigned char flags = bytes[kADCFlagsByte];
    asGPIO1 = (flags & kAsGpio1Bit) != 0;
    asGPIO2 = (flags & kAsGpio2Bit) != 0;
    channelMap = bytes[kChannelMapByte];
    offset1 = static_cast<std::int16_t>(utils::getSigned(bytes + kOffset1Byte, 16));
    offset2 = static_cast<std::int16_t>(utils::getSigned(bytes + kOffset2Byte, 16));
    scale1 = readScale(bytes + kScale1Byte);
    scale2 = readScale(bytes + kScale2Byte);
}

ADCConfig::ADCConfig(const std::wstring& text) : SamplingConfig(text) { adcForm().Read(text, *this, TAVORIN_HERE); }

// The map cannot keep the argument order. Set with inputs 3 and 1 stores 0x08 | 0x02 = 0x0A, and
// Get then returns 1 first, so scale1 and offset1 apply to input 1. Naming the same input twice
// sets a single bit and selects one input.
void ADCConfig::Set(ADCChannel first, ADCChannel second)
{
    channelMap = inputBit(first) == 0 ? 0 : static_cast<std::uint8_t>(inputBit(first) | inputBit(second));
}

void ADCConfig::Get(ADCChannel& first, ADCChannel& second) const
{
    first = ADC_CHANNEL_NONE;
    second = ADC_CHANNEL_NONE;
    for (unsigned input = 0; input < kInputs; ++input) {
        if ((channelMap & 1u << input) == 0) {
            continue;
        }
        if (first == ADC_CHANNEL_NONE) {
            first = static_cast<ADCChannel>(input);
        } else {
            second = static_cast<ADCChannel>(input);
            // Further set bits are ignored: a map of 0x0E gives inputs 1 and 2, not 3.
            return;
        }
    }
}

void ADCConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    const std::size_t start = bytes.size();
    SamplingConfig::GetBytes(bytes);
    // Extends the record to its full 16 bytes, with the reserved ones zero. The pointer is taken
    // afterwards because resizing may move the data.
    bytes.resize(start + GetLength(), 0);
    unsigned char* out = bytes.data() + start;

    // Merged with OR, since a plain assignment would erase the sampling bits the base put in this
    // byte.
    out[kADCFlagsByte] |= (adoptOffset ? kADCAdoptOffsetBit : 0) | (adoptScale ? kADCAdoptScaleBit : 0) |
                       (asGPIO1 ? kAsGpio1Bit : 0) | (asGPIO2 ? kAsGpio2Bit : 0);
    out[kChannelMapByte] = channelMap;
    utils::setSigned(out + kOffset1Byte, offset1, 16);
    utils::setSigned(out + kOffset2Byte, offset2, 16);
    writeScale(out + kScale1Byte, scale1);
    writeScale(out + kScale2Byte, scale2);
}

std::wstring ADCConfig::ToString() const { return adcForm().Write(*this); }

text::Bounds ADCConfig::TextBounds(std::string& refusal) const
{
    // The second check is passed as a callable, so Then decides whether it runs after the sampling
    // result.
    return text::Then(SamplingConfig::TextBounds(refusal), [&] { return adcForm().Inside(*this, refusal); });
}

boost::program_options::options_description ADCConfig::GetOptionDescription() { return adcForm().Describe(); }

}  // namespace tavorin
