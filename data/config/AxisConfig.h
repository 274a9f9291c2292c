// The header and common base of every descriptor in the chain of a generic
// sensor record, the bare header, and the offset/scale block that the
// sampling descriptors share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigChannel.h"
#include "data/config/ConfigType.h"

namespace tavorin {

class BoundedBytes;
class SamplerConfig;

// Whether a descriptor is a configuration or a capability; values from the
// wire beyond these stay as read.
enum AxisConfigDescriptorType : std::uint8_t {
    AXIS_CONFIGURATION = 0,
    AXIS_CAPABILITY = 1,
    AXIS_DESCRIPTOR_NOT_GIVEN = 2,
};

struct AxisConfigText;

namespace axis {
struct Reading;
struct Writing;
}  // namespace axis

// Header layouts: revision 0 is 2 bytes with the length in 4-byte words
// (descriptors padded to a multiple of 4, at most 60 bytes); revision 1 is
// 3 bytes with a 10-bit length in bytes. A few (kind, sensor) pairs add a
// descriptor-type byte.
class AxisConfig {
public:
    AxisConfig(ConfigType configType, AxisConfigDescriptorType descriptorType, std::uint8_t sensorID,
               std::uint8_t headerRevision, std::uint8_t sensorRevision);
    // Reads the header of a descriptor of which `length` bytes are at
    // `bytes`; the bytes behind the header up to `length` become unparsed
    // data. Throws std::runtime_error for an unsupported header or sensor
    // revision and for a header that does not fit in `length`.
    AxisConfig(ConfigType configType, const unsigned char* bytes, unsigned length);
    // Reads the header keys out of a descriptor's text form.
    AxisConfig(ConfigType configType, const std::wstring& text);
    virtual ~AxisConfig() = default;

    virtual std::uint8_t GetInstanceMask() const = 0;
    // Appends the descriptor. The base appends the header with a zero length;
    // descriptors then append their body and call SetLength.
    virtual void GetBytes(std::vector<unsigned char>& bytes) const = 0;
    // The base writes the header keys.
    virtual std::wstring ToString() const = 0;
    // The base gives the empty text.
    virtual std::wstring ToSimpleString(unsigned short frequency) const = 0;
    // Whether the text form would read this back inside its bounds,
    // answered from the fields; Unknown where only the text can tell.
    virtual text::Bounds TextBounds(std::string& /*refusal*/) const { return text::Bounds::Unknown; }
    // The header keys' part of TextBounds.
    text::Bounds HeaderTextBounds(std::string& refusal) const;

    ConfigType GetConfigType() const { return configType; }
    AxisConfigDescriptorType GetDescriptorType() const { return descriptorType; }
    std::uint8_t GetHeaderRevision() const { return headerRevision; }
    std::uint8_t GetSensorRevision() const { return sensorRevision; }
    std::uint8_t GetSensorID() const { return sensorID; }
    // The whole descriptor's length as its header stated it; 0 when not read
    // from bytes.
    std::uint32_t GetLength() const { return length; }
    const std::vector<unsigned char>& GetUnparsedData() const { return unparsedData; }
    unsigned GetHeaderSize() const;

    // Writes `length` into the header that begins at `start`; revision 0
    // pads (or cuts) the descriptor to whole words. A descriptor too long for
    // its header (over 60 bytes in revision 0, over 1023 in revision 1) is
    // taken back out of `bytes` and refused with a level-0 line and a
    // std::runtime_error.
    void SetLength(std::vector<unsigned char>& bytes, unsigned long start, unsigned long length) const;

    // The (kind, sensor) pairs whose descriptors carry a descriptor-type byte.
    static std::vector<std::pair<ConfigType, std::uint8_t>> GetConfigsWithCapabilities();
    static bool HasDescriptorType(ConfigType configType, std::uint8_t sensorID);
    // The length a header at `bytes` states, without building a descriptor;
    // 0 when fewer than `available` bytes hold it or its revision is unknown.
    static unsigned StatedLength(const unsigned char* bytes, unsigned available);

    static boost::program_options::options_description GetOptionDescription();
    // The header's and the sampling block's options: the groups every
    // sampling descriptor's option description begins with.
    static boost::program_options::options_description GetSamplingOptionDescription();

protected:
    AxisConfig(const AxisConfig&) = default;
    AxisConfig& operator=(const AxisConfig&) = default;

    // The steps shared by the descriptors that carry axes behind their
    // sampling block `block` (see namespace axis below).
    //
    // Reading: for a sensor of known quantity, the axes flagged present and
    // the sensitivity; returns the position behind them and nothing stays
    // unparsed. Otherwise the bytes behind the block stay unparsed and
    // nothing is returned.
    std::optional<unsigned> ReadAxes(const BoundedBytes& in, const SamplerConfig& block, bool known,
                                     const axis::Reading& reading);
    // Writing: the block and what follows it. For a sensor of known quantity
    // the axes and the sensitivity, then what `payload` appends (given the
    // position of the block's flag byte); otherwise the unparsed bytes, the
    // block's free bits as read.
    std::vector<unsigned char> AxesBody(const SamplerConfig& block, bool known, const axis::Writing& writing,
                                        const std::function<void(std::vector<unsigned char>&, std::size_t)>& payload =
                                            nullptr) const;
    // Appends the header, `body` (built first, so that a body that cannot be
    // written leaves `bytes` as it was) and sets the length.
    void AppendDescriptor(std::vector<unsigned char>& bytes, const std::vector<unsigned char>& body) const;

    ConfigType configType;
    AxisConfigDescriptorType descriptorType = AXIS_DESCRIPTOR_NOT_GIVEN;
    std::uint8_t headerRevision = 0;
    std::uint8_t sensorRevision = 0;
    std::uint8_t sensorID = 0;
    std::uint32_t length = 0;
    // Bytes of the descriptor its class does not interpret, in wire order.
    std::vector<unsigned char> unparsedData;

    friend struct AxisConfigText;
};

// A descriptor no class of this system interprets: its header and the rest
// of its bytes, written back unchanged with its own length.
class AxisConfigHeader : public AxisConfig {
public:
    AxisConfigHeader(ConfigType configType, const unsigned char* bytes, unsigned length);

    std::uint8_t GetInstanceMask() const override { return 0; }
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override { return AxisConfig::ToString(); }
    std::wstring ToSimpleString(unsigned short frequency) const override
    {
        return AxisConfig::ToSimpleString(frequency);
    }
};

// What the dual-, triple-, quad- and single-axis descriptors of a sensor of
// known quantity carry: axis-enable and wake-up flags among the sampling
// block's free bits, then behind the block the offsets and the scales
// (signed fixed point, 12 fraction bits) of the enabled axes, one signed
// value of the sensor's resolution each, and a 16-bit sensitivity.
namespace axis {

// Flag bits over the sampling block's bytes 2 (low byte) and 3 (high byte).
constexpr std::uint16_t kOffsetsPresent = 0x0010;
constexpr std::uint16_t kScalesPresent = 0x0020;

// One axis as read: where its enable flag lies (0: none, always enabled)
// and its fields; `enabled` is null for an axis without an enable flag.
struct Slot {
    std::uint16_t enableBit;
    bool* enabled;
    std::int32_t* offset;
    float* scale;
};

// One axis as written.
struct Value {
    std::uint16_t enableBit;
    bool enabled;
    std::int32_t offset;
    float scale;
};

// Where a descriptor's axes, wake-up flag and sensitivity are read into.
struct Reading {
    std::vector<Slot> axes;
    std::uint16_t wakeupBit;
    bool* wakeup;
    std::uint16_t* sensitivity;
};

// What a descriptor writes of them; `owner` names it in log lines.
struct Writing {
    std::vector<Value> axes;
    std::uint16_t wakeupBit;
    bool wakeup;
    std::uint16_t sensitivity;
    const char* owner;
};

// One axis of a descriptor class: its enable bit and member (0 and null
// for an axis that is always enabled), its offset and scale, and the help
// texts of their keys.
template <class Descriptor>
struct Member {
    std::uint16_t enableBit;
    bool Descriptor::*enable;
    std::int32_t Descriptor::*offset;
    float Descriptor::*scale;
    const char* enableHelp;
    const char* scaleHelp;
    const char* offsetHelp;
};

// A descriptor class's axes in order and its wake-up bit: one table that
// gives the reading, the writing, the channel's enables and the text keys
// (data/config/AxisFields.h). The class has the members
// wakeupFromLowPower, adoptScale, adoptOffset and sensitivity.
template <class Descriptor>
struct Layout {
    const char* owner;
    std::uint16_t wakeupBit;
    std::vector<Member<Descriptor>> axes;

    Reading ReadingInto(Descriptor& descriptor) const
    {
        Reading reading{{}, wakeupBit, &descriptor.wakeupFromLowPower, &descriptor.sensitivity};
        for (const auto& axis : axes) {
            reading.axes.push_back({axis.enableBit, axis.enable != nullptr ? &(descriptor.*axis.enable) : nullptr,
                                    &(descriptor.*axis.offset), &(descriptor.*axis.scale)});
        }
        return reading;
    }

    // `sensitivity`: the value the class writes for its sensitivity.
    Writing WritingOf(const Descriptor& descriptor, std::uint16_t sensitivity) const
    {
        Writing writing{{}, wakeupBit, descriptor.wakeupFromLowPower, sensitivity, owner};
        for (const auto& axis : axes) {
            writing.axes.push_back({axis.enableBit, axis.enable == nullptr || descriptor.*axis.enable,
                                    descriptor.*axis.offset, descriptor.*axis.scale});
        }
        return writing;
    }

    std::vector<bool> EnablesOf(const Descriptor& descriptor) const
    {
        std::vector<bool> enables;
        for (const auto& axis : axes) {
            enables.push_back(axis.enable == nullptr || descriptor.*axis.enable);
        }
        return enables;
    }
};

// The flags as read (`flags`, block bytes 2 and 3), then from `position`
// the values flagged present and the sensitivity; returns the position
// behind the sensitivity.
unsigned Read(const BoundedBytes& in, unsigned position, std::uint16_t flags, unsigned width, const Reading& reading);

// Sets the flags into the block appended at `block` (offsets and scales
// always present) and appends the values of the enabled axes and the
// sensitivity. A value beyond its field is held at the field's limit, with
// a level -1 line naming the owner.
void Append(std::vector<unsigned char>& bytes, std::size_t block, unsigned width, const Writing& writing);

// The channel of `values` values of the block's word size, the axes whose
// enable is off left out, each value converted by `factor`; logged at level 1.
std::pair<unsigned, Channel> MakeChannel(const SamplerConfig& block, ConfigType configType, std::uint8_t sensorID,
                                         const std::vector<bool>& enables, unsigned values, double factor);

}  // namespace axis

}  // namespace tavorin
