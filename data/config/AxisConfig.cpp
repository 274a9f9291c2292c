/*
 * Turns descriptor bytes into fields and back, with a text form beside them. On reading, the byte
 * constructor decodes the header and keeps everything behind it in unparsedData; a derived
 * descriptor then calls ReadAxes, which either decodes the axes and empties unparsedData or strips
 * just the sampling block from it. On writing, AxesBody builds the part behind the header, and
 * AppendDescriptor puts the header in front and calls SetLength last, because the length is known
 * only then. HasDescriptorType decides the header's size in both directions, so reading and
 * writing must consult the same table.
 */
#include "data/config/AxisConfig.h"

#include <stdexcept>

#include "data/Bytes.h"
#include "data/TextForm.h"
#include "data/config/BoundedBytes.h"
#include "data/config/SamplerConfig.h"

namespace tavorin {

// A friend of AxisConfig, so that the form can point at its protected members. One form serves
// reading, writing, bounds and option help, which keeps their keys and ranges the same.
struct AxisConfigText {
    static const text::Form<AxisConfig>& form()
    {
        // Built on the first call and reused afterwards, so it does not depend on the order in
        // which other static objects are initialized.
        static const text::Form<AxisConfig> form{"AxisConfig", {
            text::Unsigned("headerRevision", &AxisConfig::headerRevision, 0, {0, 3},
                           "Sensor Configuration header revision"),
            text::Unsigned("sensorRevision", &AxisConfig::sensorRevision, 0, {0, 15}, "Sensor Configuration revision"),
            text::Unsigned("sensorID", &AxisConfig::sensorID, 0, {0, 255}, "Sensor identifier"),
            text::Unsigned("descriptorType", &AxisConfig::descriptorType, AXIS_DESCRIPTOR_NOT_GIVEN, {0, 255},
                           "Configuration or Capability"),
            text::Bytes("unparsedData", &AxisConfig::unparsedData, "Unparsed data in hex format"),
        }};
        return form;
    }
};

namespace {

constexpr unsigned kMaxHeaderRevision = 1;
constexpr unsigned kMaxSensorRevision = 0;
constexpr unsigned kHeaderSizeRevision0 = 2;
constexpr unsigned kHeaderSizeRevision1 = 3;
constexpr unsigned kWordSize = 4;
// Revision 0 counts 4-byte words in 4 bits, revision 1 bytes in 10 bits.
constexpr unsigned long kMaxWordsRevision0 = 15;
constexpr unsigned long kMaxLengthRevision1 = 1023;
constexpr unsigned kRevision1LengthHighBits = 0x03;
// Widest sensor revision each header layout holds.
constexpr unsigned kSensorRevisionMaskRevision0 = 0x03;
constexpr unsigned kSensorRevisionMaskRevision1 = 0x0F;
// The revision has two bits in the header, so 3 is the largest that can be written; reading has
// its own, lower limit in kMaxHeaderRevision.
constexpr unsigned kMaxWrittenHeaderRevision = 3;
// Fraction bits of the scales.
constexpr int kAxisScaleFractionBits = 12;

// Both members of a pair must match. Changing this table moves the bytes behind the header for
// reading and writing alike, through HasDescriptorType and GetHeaderSize.
constexpr std::pair<ConfigType, std::uint8_t> kConfigsWithCapabilities[] = {
    {CONFIG_SINGLE_AXIS, 2},
    {CONFIG_OTHER_AXIS, 1},
    {CONFIG_OTHER_AXIS, 0},
};

// The log line carries the values, the exception a fixed text. It does not return, so callers need
// no path behind it.
[[noreturn]] void refuse(const std::wstring& reason, const std::string& error)
{
    TAVORIN_LOG(0, reason);
    throw std::runtime_error(error);
}

}  // namespace

AxisConfig::AxisConfig(ConfigType configType, AxisConfigDescriptorType descriptorType, std::uint8_t sensorID,
                       std::uint8_t headerRevision, std::uint8_t sensorRevision)
    : configType(configType), descriptorType(descriptorType), headerRevision(headerRevision),
      sensorRevision(sensorRevision), sensorID(sensorID)
{
}

AxisConfig::AxisConfig(ConfigType configType, const unsigned char* bytes, unsigned length) : configType(configType)
{
    const BoundedBytes in(bytes, length, "AxisConfig", TAVORIN_HERE);
    const unsigned char first = *in.At(0, 1, "header");
    headerRevision = first >> 6;
    if (headerRevision > kMaxHeaderRevision) {
        TAVORIN_LOG(0, L"Unsupported generic descriptor header version: " << unsigned{headerRevision}
                                                                         << L", max=" << kMaxHeaderRevision);
        throw std::runtime_error("Unsupported generic descriptor header version");
    }
    unsigned size = 0;
    if (headerRevision == 0) {
        const unsigned char* header = in.At(0, kHeaderSizeRevision0, "header");
        sensorRevision = (first >> 4) & kSensorRevisionMaskRevision0;
        // `this->length` is the length the header states, while plain `length` is the parameter,
        // the number of bytes at hand. A first byte of 0x05 states 5 words, 20 bytes.
        this->length = (first & 0x0Fu) * kWordSize;
        sensorID = header[1];
        size = kHeaderSizeRevision0;
    } else {
        const unsigned char* header = in.At(0, kHeaderSizeRevision1, "header");
        sensorRevision = (first >> 2) & kSensorRevisionMaskRevision1;
        // The first byte's low two bits are bits 8 and 9 of the length: 0x42 followed by 0x10 is
        // header revision 1, sensor revision 0 and 2 * 256 + 16 = 528 bytes.
        this->length = (first & kRevision1LengthHighBits) * 256u + header[1];
        sensorID = header[2];
        size = kHeaderSizeRevision1;
    }
    // A descriptor without a type byte counts as a configuration. AXIS_DESCRIPTOR_NOT_GIVEN
    // remains the default for the text form.
    descriptorType = AXIS_CONFIGURATION;
    if (HasDescriptorType(configType, sensorID)) {
        descriptorType = static_cast<AxisConfigDescriptorType>(*in.At(size, 1, "descriptorType"));
        ++size;
    }
    if (sensorRevision > kMaxSensorRevision) {
        TAVORIN_LOG(0, L"Unsupported generic descriptor version: " << unsigned{sensorRevision} << L", max="
                                                                   << kMaxSensorRevision);
        throw std::runtime_error("Unsupported generic descriptor version");
    }
    // Ends at the parameter, not at the stated length. Derived constructors rely on these bytes
    // starting directly behind the header, with the sampling block first.
    unparsedData.assign(bytes + size, bytes + length);
}

// The kind is no text key, so the caller supplies it; the stated length stays 0.
AxisConfig::AxisConfig(ConfigType configType, const std::wstring& text) : configType(configType)
{
    AxisConfigText::form().Read(text, *this, TAVORIN_HERE);
}

void AxisConfig::GetBytes(std::vector<unsigned char>& bytes) const
{
    // A revision the header cannot hold would change its layout when read.
    const unsigned sensorRevisionMask =
        headerRevision == 0 ? kSensorRevisionMaskRevision0 : kSensorRevisionMaskRevision1;
    // With header revision 0, a sensor revision of 4 leaves 4 & ~3 = 4 and is refused: 4 << 4 is
    // 0x40, which would be read as header revision 1. The check comes before the resize, so a
    // refusal leaves `bytes` unchanged.
    if (headerRevision > kMaxWrittenHeaderRevision || (sensorRevision & ~sensorRevisionMask) != 0) {
        refuse(L"AxisConfig revisions do not fit the header: headerRevision=" + std::to_wstring(headerRevision) +
                   L", sensorRevision=" + std::to_wstring(sensorRevision),
               "AxisConfig revisions do not fit the header");
    }
    const std::size_t start = bytes.size();
    const unsigned size = GetHeaderSize();
    // The zero fill matters, since SetLength later ORs the length into the first byte. The pointer
    // is taken after the resize because that may move the buffer.
    bytes.resize(start + size, 0);
    unsigned char* header = bytes.data() + start;
    if (headerRevision == 0) {
        header[0] = static_cast<unsigned char>(sensorRevision << 4);
        header[1] = sensorID;
    } else {
        header[0] = static_cast<unsigned char>((headerRevision << 6) | (sensorRevision << 2));
        header[2] = sensorID;
    }
    if (HasDescriptorType(configType, sensorID)) {
        // The type byte is the last of the header, and `size` already counts it.
        header[size - 1] = descriptorType;
    }
}

std::wstring AxisConfig::ToString() const { return AxisConfigText::form().Items(*this); }

text::Bounds AxisConfig::HeaderTextBounds(std::string& refusal) const
{
    return AxisConfigText::form().Inside(*this, refusal);
}

std::wstring AxisConfig::ToSimpleString(unsigned short /*frequency*/) const { return {}; }

// Must match what the byte constructor consumes, as ReadAxes uses it to find the first byte behind
// the sampling block. The result is 2 to 4 bytes.
unsigned AxisConfig::GetHeaderSize() const
{
    return (headerRevision == 0 ? kHeaderSizeRevision0 : kHeaderSizeRevision1) +
           (HasDescriptorType(configType, sensorID) ? 1 : 0);
}

// Call once per descriptor, after its last byte is appended: the length bits are ORed in, so a
// second call would mix two lengths. `length` includes the header.
void AxisConfig::SetLength(std::vector<unsigned char>& bytes, unsigned long start, unsigned long length) const
{
    const unsigned long limit = headerRevision == 0 ? kMaxWordsRevision0 * kWordSize : kMaxLengthRevision1;
    if (length > limit) {
        bytes.resize(start);
        refuse(L"AxisConfig descriptor too long for its header: length=" + std::to_wstring(length) +
                   L", max=" + std::to_wstring(limit) + L", headerRevision=" + std::to_wstring(headerRevision),
               "AxisConfig descriptor too long for its header");
    }
    if (headerRevision == 0) {
        // Rounds up to whole words: 13 bytes give (13 + 3) / 4 = 4 words, so three zero bytes are
        // added. The limit above keeps the count within four bits, clear of the sensor revision.
        const unsigned long words = (length + kWordSize - 1) / kWordSize;
        bytes[start] = static_cast<unsigned char>(bytes[start] | words);
        bytes.resize(start + words * kWordSize, 0);
    } else {
        bytes[start] = static_cast<unsigned char>(bytes[start] | ((length >> 8) & kRevision1LengthHighBits));
        bytes[start + 1] = static_cast<unsigned char>(length);
    }
}

std::vector<std::pair<ConfigType, std::uint8_t>> AxisConfig::GetConfigsWithCapabilities()
{
    return {std::begin(kConfigsWithCapabilities), std::end(kConfigsWithCapabilities)};
}

bool AxisConfig::HasDescriptorType(ConfigType configType, std::uint8_t sensorID)
{
    for (const auto& [type, sensor] : kConfigsWithCapabilities) {
        if (type == configType && sensor == sensorID) {
            return true;
        }
    }
    return false;
}

// A header can also state a length of 0, so a caller stepping from descriptor to descriptor must
// not advance by the result without checking it.
unsigned AxisConfig::StatedLength(const unsigned char* bytes, unsigned available)
{
    if (available == 0) {
        return 0;
    }
    switch (bytes[0] >> 6) {
    case 0:
        return (bytes[0] & 0x0Fu) * kWordSize;
    case 1:
        // Only revision 1 needs the second byte; revision 0 has its whole length in the first.
        return available < 2 ? 0 : (bytes[0] & kRevision1LengthHighBits) * 256u + bytes[1];
    default:
        return 0;
    }
}

boost::program_options::options_description AxisConfig::GetOptionDescription()
{
    return AxisConfigText::form().Describe();
}

boost::program_options::options_description AxisConfig::GetSamplingOptionDescription()
{
    boost::program_options::options_description both;
    both.add(GetOptionDescription()).add(SamplerConfig::GetOptionDescription());
    return both;
}

AxisConfigHeader::AxisConfigHeader(ConfigType configType, const unsigned char* bytes, unsigned length)
    : AxisConfig(configType, bytes, length)
{
}

void AxisConfigHeader::GetBytes(std::vector<unsigned char>& bytes) const
{
    // Taken before the header is appended, because SetLength needs the header's position and a
    // length that includes it.
    const std::size_t start = bytes.size();
    // The qualified name selects the base's header writer; an unqualified call would recurse into
    // this override.
    AxisConfig::GetBytes(bytes);
    bytes.insert(bytes.end(), unparsedData.begin(), unparsedData.end());
    SetLength(bytes, start, bytes.size() - start);
}

namespace axis {
namespace {

// Counted from the start of the sampling block, not of the descriptor.
constexpr unsigned kAxisFlagByte = 2;
constexpr unsigned kSensitivitySize = 2;

// The value held within a signed field of `width` bits.
std::int32_t saturate(std::int64_t value, unsigned width)
{
    // Worked out in 64 bits so that a width of 32 also fits. For 16 bits the limits are 32767 and
    // -32768.
    const std::int64_t upper = (std::int64_t{1} << (width - 1)) - 1;
    const std::int64_t lower = -upper - 1;
    return static_cast<std::int32_t>(value < lower ? lower : value > upper ? upper : value);
}

}  // namespace

// Disabled axes take up no bytes, and their offset and scale keep the values they had. With 16
// bits, two enabled axes and both parts present, the result is `position` + 4 + 4 + 2.
unsigned Read(const BoundedBytes& in, unsigned position, std::uint16_t flags, unsigned width, const Reading& reading)
{
    // An axis without an enable bit (a single-value sensor) is always on.
    const auto enabled = [flags](const Slot& slot) { return slot.enableBit == 0 || (flags & slot.enableBit) != 0; };
    for (const Slot& slot : reading.axes) {
        if (slot.enabled != nullptr) {
            *slot.enabled = enabled(slot);
        }
    }
    *reading.wakeup = (flags & reading.wakeupBit) != 0;
    const unsigned size = width / 8;
    const auto widthBits = static_cast<unsigned char>(width);
    if ((flags & kOffsetsPresent) != 0) {
        for (const Slot& slot : reading.axes) {
            if (enabled(slot)) {
                *slot.offset = utils::getSigned(in.At(position, size, "offset"), widthBits);
                position += size;
            }
        }
    }
    // All offsets come before the first scale, hence the second pass over the axes. A raw scale of
    // 4096 is 1.0 with 12 fraction bits.
    if ((flags & kScalesPresent) != 0) {
        for (const Slot& slot : reading.axes) {
            if (enabled(slot)) {
                *slot.scale = utils::FixedPointToFloat(utils::getSigned(in.At(position, size, "scale"), widthBits),
                                                       kAxisScaleFractionBits);
                position += size;
            }
        }
    }
    *reading.sensitivity = static_cast<std::uint16_t>(utils::getUnsigned(in.At(position, kSensitivitySize, "sensitivity"), 16));
    return position + kSensitivitySize;
}

// The sampling block must already be in `bytes`, as its flag bytes are changed in place. The
// values go to the end of `bytes`, in the order Read expects.
void Append(std::vector<unsigned char>& bytes, std::size_t block, unsigned width, const Writing& writing)
{
    const char* owner = writing.owner;
    std::uint16_t flags = kOffsetsPresent | kScalesPresent | (writing.wakeup ? writing.wakeupBit : 0);
    for (const Value& axis : writing.axes) {
        flags |= axis.enabled ? axis.enableBit : 0;
    }
    // ORed in, so the bits the sampling block has already written there survive.
    bytes[block + kAxisFlagByte] |= static_cast<unsigned char>(flags);
    bytes[block + kAxisFlagByte + 1] |= static_cast<unsigned char>(flags >> 8);

    const unsigned size = width / 8;
    const auto append = [&](std::int32_t value) {
        bytes.resize(bytes.size() + size, 0);
        utils::setSigned(bytes.data() + bytes.size() - size, value, static_cast<unsigned char>(width));
    };
    // Counts disabled axes too, so the number in a log line matches the text keys offset1, scale1
    // and so on.
    unsigned number = 1;
    for (const Value& axis : writing.axes) {
        const std::int32_t offset = saturate(axis.offset, width);
        if (axis.enabled) {
            if (offset != axis.offset) {
                TAVORIN_LOG(-1, owner << L" offset" << number << L"=" << axis.offset << L" does not fit " << width
                                      << L" bits, written as " << offset);
            }
            append(offset);
        }
        ++number;
    }
    number = 1;
    for (const Value& axis : writing.axes) {
        const std::int32_t raw = utils::FloatToFixedPoint(axis.scale, kAxisScaleFractionBits);
        // In 16 bits a scale of 10.0 becomes 40960 and is held at 32767, about 7.9998.
        const std::int32_t scale = saturate(raw, width);
        if (axis.enabled) {
            if (scale != raw) {
                TAVORIN_LOG(-1, owner << L" scale" << number << L"=" << axis.scale << L" does not fit " << width
                                      << L" bits, written as "
                                      << utils::FixedPointToFloat(scale, kAxisScaleFractionBits));
            }
            append(scale);
        }
        ++number;
    }
    bytes.resize(bytes.size() + kSensitivitySize, 0);
    utils::setUnsigned(bytes.data() + bytes.size() - kSensitivitySize, writing.sensitivity, 16);
}

std::pair<unsigned, Channel> MakeChannel(const SamplerConfig& block, ConfigType configType, std::uint8_t sensorID,
                                         const std::vector<bool>& enables, unsigned values, double factor)
{
    // The mask is the inverse of the enables: true, false, true gives binary 010. Its eight bits
    // leave room for eight axes.
    std::uint8_t disabled = 0;
    unsigned bit = 0;
    for (const bool enabled : enables) {
        disabled = static_cast<std::uint8_t>(disabled | (enabled ? 0u : 1u << bit));
        ++bit;
    }
    Channel channel(block.wordSize, values, configType, block.instanceMask, sensorID, disabled);
    channel.dataType = 0;
    // One factor per value; the list is not shortened for disabled axes.
    channel.conversionFactors.assign(values, factor);
    TAVORIN_LOG(1, unsigned{block.samplingChannel} << L" => " << channel.ToString());
    return {block.samplingChannel, channel};
}

}  // namespace axis

std::optional<unsigned> AxisConfig::ReadAxes(const BoundedBytes& in, const SamplerConfig& block, bool known,
                                             const axis::Reading& reading)
{
    if (!known) {
        // Drops the sampling block, which AxesBody writes again from its fields; left in, it would
        // be written twice. unparsedData must still begin with the block here.
        unparsedData.erase(unparsedData.begin(), unparsedData.begin() + block.GetSize());
        return std::nullopt;
    }
    // Positions count from the start of the descriptor, so the header's size is added to the
    // block's.
    const unsigned position =
        axis::Read(in, GetHeaderSize() + block.GetSize(), block.FlagBits(), block.GetResolution(), reading);
    unparsedData.clear();
    return position;
}

std::vector<unsigned char> AxisConfig::AxesBody(
    const SamplerConfig& block, bool known, const axis::Writing& writing,
    const std::function<void(std::vector<unsigned char>&, std::size_t)>& payload) const
{
    std::vector<unsigned char> body;
    // The qualified call writes just the SamplerConfig part, even when `block` belongs to a
    // derived class.
    block.SamplerConfig::GetBytes(body);
    if (!known) {
        block.RestoreFreeBits(body, 0);
        body.insert(body.end(), unparsedData.begin(), unparsedData.end());
        return body;
    }
    axis::Append(body, 0, block.GetResolution(), writing);
    // Calling an empty std::function would throw, and `payload` is empty by default.
    if (payload) {
        payload(body, axis::kAxisFlagByte);
    }
    return body;
}

// A refusal in either step leaves `bytes` as it was: GetBytes checks before it appends, and
// SetLength cuts back to `start`.
void AxisConfig::AppendDescriptor(std::vector<unsigned char>& bytes, const std::vector<unsigned char>& body) const
{
    const std::size_t start = bytes.size();
    AxisConfig::GetBytes(bytes);
    bytes.insert(bytes.end(), body.begin(), body.end());
    SetLength(bytes, start, bytes.size() - start);
}

}  // namespace tavorin
