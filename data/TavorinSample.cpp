/*
 * Decodes one sample block of a node. parse walks the set bits of the presence field upwards,
 * turns them into a list of parts with byte sizes, and divides the bytes behind the field into
 * samples of equal size. getSample then walks the same list over one sample's bytes: mapped
 * channels are decoded by their Channel description, legacy ones by fixed layouts. parse has to
 * run first and once per object, since parts and sampleSize only accumulate.
 */
#include "data/TavorinSample.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/Encoding.h"
#include "data/SampleData.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

// Data bits of the presence field's first byte; bit 7 tells the item kind.
constexpr unsigned kPresenceFirstBits = 6;
constexpr std::uint32_t kLegacyHardware = 6;
constexpr ConfigType kCustomChannel = static_cast<ConfigType>(24);

// Bytes per legacy channel 0-12; channel 7 is a count byte and its words.
constexpr int kVariable = -1;
constexpr int kChannelSampleSize[] = {6, 6, 6, 2, 2, 2, 6, kVariable, 4, 4, 16, 8, 3};
constexpr std::uint32_t kLegacyChannels = sizeof(kChannelSampleSize) / sizeof(kChannelSampleSize[0]);
enum LegacyChannel : std::uint32_t {
    LEGACY_ACCEL = 0,
    LEGACY_COMPASS = 1,
    LEGACY_GYRO = 2,
    LEGACY_IMA = 7,
    LEGACY_ADC = 8,
    LEGACY_RTC = 9,
    LEGACY_QUATERNION = 11,
};
// A raw word of 16384 becomes 1.0, so signed 16-bit words span -2.0 to just under 2.0.
constexpr double kQuaternionScale = 1.0 / 16384.0;
// One above kLastStatusId: a block that ends before its status byte fails the id check in addPart
// like an unknown id does.
constexpr std::uint8_t kNoStatusByte = 8;
constexpr std::uint32_t kLastStatusId = 7;

// With nValues 0 the channel description gives no length, so the id byte in the data has to decide
// it.
bool variableStatus(const Channel& channel) { return channel.configType == CONFIG_STATUS && channel.nValues == 0; }

// Type 2 is signed fixed point: with fixedPointQ 14 a raw 8192 reads as 0.5. Types other than 1
// and 2 are read as plain signed words.
double readWord(const Channel& channel, const unsigned char* at)
{
    switch (channel.dataType) {
    case 1:
        return utils::getUnsigned(at, channel.wordSize);
    case 2:
        return utils::getSigned(at, channel.wordSize) * std::ldexp(1.0, -static_cast<int>(channel.fixedPointQ));
    default:
        return utils::getSigned(at, channel.wordSize);
    }
}

}  // namespace

TavorinSamples::TavorinSamples(unsigned sn, unsigned index, unsigned addrID, TransformSample& ts)
    : TavorinSamples(sn, index, addrID, ts.getBlockContext(addrID))
{
}

TavorinSamples::TavorinSamples(unsigned sn, unsigned index, unsigned addrID,
                               const TransformSample::BlockContext& context)
    : addrID(addrID),
      dbf(kPresenceFirstBits),
      legacy(context.hardwareID == kLegacyHardware),
      channelMap(context.channels),
      sn(sn),
      index(index),
      rangeFactors(context.factors),
      unmapped(context.unmapped)
{
    // Slot-timed nodes number their frames through the slot cycle.
    if (!context.useSampleCount && context.timing.useTickTiming && context.timing.nSlots != 0) {
        // Frame 13 of a node with 4 slots gets slot 1. Without slot timing the slot keeps its
        // initial 1; the test for 0 slots keeps the modulo from dividing by zero.
        slot = static_cast<std::uint8_t>(sn % context.timing.nSlots);
    }
}

TavorinSamples::~TavorinSamples() = default;

// False rejects the whole block. A channel that is merely skipped returns true and adds no bytes
// to the sample.
bool TavorinSamples::addPart(std::uint32_t number, const unsigned char* data, unsigned length, unsigned presenceBytes)
{
    const Channel* const mapped = mappedChannel(number);
    if (mapped) {
        const Channel& channel = *mapped;
        if (!variableStatus(channel)) {
            return grow(Part{number, &channel, channel.Size()}, length);
        }
        // A status measurement sized by its id in the first sample; every
        // sample is read with that size.
        const std::uint64_t at = std::uint64_t{presenceBytes} + sampleSize;
        std::uint8_t id = kNoStatusByte;
        if (at < length) {
            id = static_cast<std::uint8_t>(TransformSample::GetStatusMeasurementID(data + at));
            if (id <= kLastStatusId) {
                const std::uint32_t size =
                    TransformSample::GetStatusMeasurementLength(static_cast<StatusMeasurementID>(id));
                // grow runs first, so the second test sees sampleSize with this part included.
                // That test is the stricter one, as grow ignores the presence bytes: with length
                // 10, 1 presence byte and a sample grown to 10, grow agrees but 10 < 11 makes the
                // status invalid.
                statusInvalid = !grow(Part{number, &channel, size}, length) ||
                                length < std::uint64_t{sampleSize} + presenceBytes;
                if (!statusInvalid) {
                    return true;
                }
            }
        }
        // Also reached for a missing id byte and an id above 7, so that isStatusInvalid tells
        // these rejections from the others.
        statusInvalid = true;
        TAVORIN_LOG(-1, "Invalid status sample: addrID=" << addrID << ", sn=" << sn << ", statusID=" << unsigned{id}
                                                         << ", packet="
                                                         << utils::toHex(std::vector<unsigned char>(data, data + length),
                                                                         0, 0));
        // The block cannot be sized: it is rejected whole.
        return false;
    }
    if (!legacy) {
        // Without a registry the line is logged at each occurrence.
        if (!unmapped || unmapped->FirstTime(addrID, number)) {
            TAVORIN_LOG(0, "non-legacy channel=" << number << " without mapping");
        }
        return true;
    }
    // Keeps the index below inside the size table.
    if (number >= kLegacyChannels) {
        return true;
    }
    // The -1 entry turns into a huge unsigned size here; channel 7 has to replace it before grow
    // sees it.
    std::uint32_t size = static_cast<std::uint32_t>(kChannelSampleSize[number]);
    if (number == LEGACY_IMA) {
        const std::uint64_t at = std::uint64_t{presenceBytes} + sampleSize;
        if (at >= length) {
            return false;
        }
        // One count byte and that many 16-bit words: a count of 5 gives 11 bytes.
        size = 1 + 2u * data[at];
    }
    return grow(Part{number, nullptr, size}, length);
}

const Channel* TavorinSamples::mappedChannel(std::uint32_t number) const
{
    if (!channelMap) {
        return nullptr;
    }
    const auto found = channelMap->find(number);
    // Parts keep this pointer. It stays valid because map entries do not move and channelMap
    // shares ownership of the map for the life of this object.
    return found == channelMap->end() ? nullptr : &found->second;
}

bool TavorinSamples::grow(const Part& part, unsigned length)
{
    // A sample larger than the block cannot come out whole.
    if (std::uint64_t{sampleSize} + part.size > length) {
        return false;
    }
    // The list and the sum change together, so sampleSize stays the total of the part sizes.
    parts.push_back(part);
    sampleSize += part.size;
    return true;
}

void TavorinSamples::parse(const unsigned char* data, unsigned length)
{
    const unsigned presenceBytes = dbf.Unpack(data, length);
    // An Unpack result of 0 counts as failure: the loop is skipped and the block ends up invalid.
    bool sized = presenceBytes != 0;
    const unsigned bitCount = dbf.GetBitCount();
    // The order matters: addPart finds a length byte through the sizes of the lower channels, and
    // getSample reads in the same order.
    for (unsigned i = 0; sized && i < bitCount; ++i) {
        if (dbf.Get(i)) {
            sized = addPart(i, data, length, presenceBytes);
        }
    }
    const unsigned bytes = sized ? length - presenceBytes : 0;
    // With length 25, 1 presence byte and a sampleSize of 12 the block holds 2 samples; with
    // length 26 one byte is left over and the block is rejected. sampleSize is 0 when no present
    // channel added a part, and must be ruled out before the modulo.
    if (!sized || bytes == 0 || sampleSize == 0 || sampleSize > bytes || bytes % sampleSize != 0) {
        sampleCount = 0;
        logInvalid(data, length, presenceBytes);
        return;
    }
    sampleCount = bytes / sampleSize;
    samplesAt = data + presenceBytes;
}

void TavorinSamples::logInvalid(const unsigned char* data, unsigned length, unsigned presenceBytes) const
{
    TAVORIN_LOG(1, "Invalid sample: addrID=" << addrID << ", sn=" << sn << ", packetSize=" << length
                                             << ", dbfSize=" << presenceBytes << ", sampleSize=" << sampleSize
                                             << ", DBF=" << dbf.ToString() << ", packet="
                                             << utils::toHex(std::vector<unsigned char>(data, data + length), 0, 0));
}

// Each value is raw * factor / scale. Exactly nValues entries are appended, with 0.0 for an axis
// that cannot be read, so a position in the list always means the same axis.
void TavorinSamples::parseValues(std::vector<double>& values, const Channel& channel, const unsigned char* data,
                                 bool applyFactors)
{
    values.reserve(values.size() + channel.nValues);
    // Removes the padding of a sensor value narrower than its word: 12 bits in a 16-bit word give
    // a scale of 16, and raw 1600 becomes 100.
    const double scale = std::ldexp(1.0, static_cast<int>(channel.wordSize) - channel.sensorResolution);
    const bool ima = channel.configType == CONFIG_IMA;
    const unsigned size = channel.Size();
    const unsigned wordBytes = (channel.wordSize + 7u) / 8u;
    std::uint64_t read = 0;
    for (std::uint32_t j = 0; j < channel.nValues; ++j) {
        // A disabled axis takes no bytes, which is why read counts apart from j. With three 16-bit
        // values and mask 2, value 0 is read at byte 0, value 1 is 0.0 and value 2 is read at byte
        // 2. The mask covers the first eight values and is ignored for CONFIG_IMA, whose words
        // start behind one leading byte.
        if (j <= 7 && ((channel.disabledAxes >> j) & 1U) != 0 && !ima) {
            values.push_back(0.0);
            continue;
        }
        const std::uint64_t offset = (ima ? 1 : 0) + read * channel.wordSize / 8;
        ++read;
        // A mask bit beyond nValues shortens the channel: never read past it.
        if (offset + wordBytes > size) {
            values.push_back(0.0);
            continue;
        }
        const double raw = readWord(channel, data + offset);
        const double factor =
            applyFactors ? (j < channel.conversionFactors.size() ? channel.conversionFactors[j] : 1.0) : 1.0;
        values.push_back(raw * factor / scale);
    }
}

void TavorinSamples::decodeMapped(TransformSample& ts, const Part& part, const unsigned char* p, Sample& sample)
{
    const Channel& channel = *part.channel;
    const ConfigType type = channel.configType;
    // The buffer is shared by all channels, so the previous channel's values have to go first.
    // Status and other-axis channels are passed on as raw bytes instead.
    values.clear();
    if (type != CONFIG_STATUS && type != CONFIG_OTHER_AXIS) {
        parseValues(values, channel, p, TransformSample::getEnableConversion(channel));
    }
    switch (type) {
    case CONFIG_TRIPLE_AXIS:
    case CONFIG_ACCEL_EXT:
        ts.setTriple(addrID, values, sample, part.number, channel);
        break;
    case CONFIG_STATUS:
        // Three readings, or one item of one or two bytes.
        if (channel.nValues != 0 ? part.size >= 3
                                 : part.size >= 2 || (part.size == 1 && TransformSample::GetStatusMeasurementID(p) >
                                                                            kLastStatusId)) {
            ts.setStatus(p, sample, channel);
        }
        break;
    case CONFIG_IMA:
        SampleData::SetIMA(sample, values);
        break;
    case CONFIG_RTC:
        ts.setRTC(values, sample);
        break;
    case CONFIG_SINGLE_AXIS:
        ts.setSingle(addrID, values, sample, channel);
        break;
    case CONFIG_ADC2:
        ts.setADC(addrID, values, sample, channel);
        break;
    case CONFIG_OTHER_AXIS:
        ts.setOther(addrID, p, sample, part.number, channel);
        break;
    default:
        if (type == kCustomChannel) {
            SampleData::SetCustom(sample, part.number, values);
        } else {
            // Nothing is stored, but getSample still steps over the bytes, so later channels stay
            // aligned.
            TAVORIN_LOG(0, L"Unexpected configType, channel=" << channel.ToString());
        }
        break;
    }
}

bool TavorinSamples::decodeLegacy(TransformSample& ts, const Part& part, const unsigned char* p,
                                  const unsigned char* end, Sample& sample, std::uint32_t& used)
{
    used = part.size;
    if (part.number == LEGACY_IMA) {
        // The count is read again from this sample. p[0] lies inside it, because the channels
        // before 7 took exactly their planned sizes and channel 7 itself was planned with at least
        // one byte.
        used = 1 + 2u * p[0];
    }
    if (static_cast<std::size_t>(end - p) < used) {
        return false;
    }
    const auto triple = [&](TransformSample::RangeRecord record) {
        const std::int32_t raw[3] = {utils::getSigned(p, 16), utils::getSigned(p + 2, 16), utils::getSigned(p + 4, 16)};
        ts.setRange(addrID, record, raw, 3, rangeFactors, sample);
    };
    switch (part.number) {
    case LEGACY_ACCEL:
        triple(TransformSample::RANGE_ACCEL);
        break;
    case LEGACY_COMPASS:
        triple(TransformSample::RANGE_COMPASS);
        break;
    case LEGACY_GYRO:
        triple(TransformSample::RANGE_GYRO);
        break;
    case LEGACY_IMA:
        for (unsigned i = 0; i < p[0]; ++i) {
            sample.ima.push_back(utils::getUnsigned(p + 1 + 2 * i, 16));
        }
        break;
    case LEGACY_ADC:
        SampleData::SetADC(sample, 1, utils::getSigned(p, 16));
        SampleData::SetADC(sample, 2, utils::getSigned(p + 2, 16));
        break;
    case LEGACY_RTC: {
        // The cast keeps the bit pattern: a raw -1 becomes 4294967295.
        const auto rtc = static_cast<std::uint32_t>(utils::getSigned(p, 32));
        SampleData::SetRTC(sample, rtc);
        TAVORIN_LOG(1, "RTC sample: sn=" << sn << ", index=" << index << ", RTC=" << rtc);
        break;
    }
    case LEGACY_QUATERNION:
        SampleData::SetOrientation(sample, Quaternion(utils::getSigned(p, 16) * kQuaternionScale,
                                                      utils::getSigned(p + 2, 16) * kQuaternionScale,
                                                      utils::getSigned(p + 4, 16) * kQuaternionScale,
                                                      utils::getSigned(p + 6, 16) * kQuaternionScale));
        break;
    // Channels without a target are only stepped over, through used.
    default:
        break;
    }
    return true;
}

void TavorinSamples::getSample(TransformSample& ts, unsigned k, std::vector<Sample>& out)
{
    // Tested before anything is appended, so out is unchanged on a throw. It also covers a block
    // that is invalid or not yet parsed, whose count is 0.
    if (k >= sampleCount) {
        throw std::runtime_error("getSample index too high");
    }
    out.emplace_back();
    // The reference holds because out does not grow again in this call.
    Sample& sample = out.back();
    SampleData::SetFrameInfo(sample, sn, slot, index + k);
    const unsigned char* p = samplesAt + std::size_t{k} * sampleSize;
    const unsigned char* const end = p + sampleSize;
    for (const Part& part : parts) {
        if (part.channel) {
            decodeMapped(ts, part, p, sample);
            p += part.size;
            continue;
        }
        std::uint32_t used = 0;
        if (!decodeLegacy(ts, part, p, end, sample, used)) {
            // Another count than the first sample's would shift every later
            // channel: the rest of this sample stays empty.
            TAVORIN_LOG(1, "Legacy sample does not fit: addrID=" << addrID << ", sn=" << sn);
            // The sample stays in out with the channels decoded so far.
            break;
        }
        p += used;
    }
}

}  // namespace tavorin
