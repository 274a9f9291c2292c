/*
 * Turns the bytes of a configuration item into records held by kind, and turns those records back
 * into bytes. Decoding unpacks the presence field, tries the rest as request arguments where the
 * flags allow it, and otherwise walks the set bits in ascending order, using the table behind
 * readerOf to measure and build each record. Encoding walks the same kind order, weaving in the
 * bytes of records that could not be built. Changes go through AddConfig, which sets the presence
 * bit, drops stored bytes of the replaced record and ends with Forget, since the channel map and
 * lowest modulo are cached. The typed getters search the held records and throw when nothing
 * suitable is there.
 */
#include "data/TavorinConfig.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "data/TavorinConfigData.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GenericConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

constexpr unsigned kDefaultFirstLen = 5;
// The two flags take the lowest presence bits, so kind k sits at bit k + 2: kind 4, the triple
// axis record, is bit 6.
constexpr unsigned kFlagBits = 2;
constexpr unsigned kRequestBit = 0;
constexpr unsigned kDefaultBit = 1;
// Only a starting capacity for GetBytes; a longer item just makes the vector grow.
constexpr std::size_t kReservedItem = 200;
// The largest size the single length byte can state; GetBytes writes 0 for longer items.
constexpr std::size_t kTavorinConfigLongestCountedItem = 255;
// Sensor ids take one byte in a bare header. Ids come in as int or unsigned, so they are held
// against this limit before they are narrowed or compared.
constexpr unsigned kLargestSensorId = 255;
constexpr unsigned kInstances = 8;
// The first presence byte of a data item says "configuration" in bits 7-6.
constexpr unsigned kLongestMarkedFirstLen = 5;
// Bits 7-6 read 10 in a marked item; the mask clears both before the mark is set, so the low six
// bits keep their presence data.
constexpr unsigned char kItemMark = 0x80;
constexpr unsigned char kItemMarkMask = 0xC0;
// A request argument is a bare header: 3 bytes, 4 with a descriptor type.
constexpr unsigned char kBareHeaderRevision1 = 0x40;
constexpr unsigned kBareHeaderSize = 3;
constexpr unsigned kLongestBareHeader = 4;
// Twelve bits, matching the 0x0F mask GetBytes puts on the high length byte. Reader and writer
// have to agree on this limit.
constexpr std::size_t kLongestArgumentBlock = 0x0FFF;

// The generic kinds a request may carry arguments for, in the order they are
// looked for.
constexpr ConfigType kRequestArgumentKinds[] = {CONFIG_SINGLE_AXIS, CONFIG_DUAL_AXIS, CONFIG_TRIPLE_AXIS,
                                                CONFIG_QUAD_AXIS, CONFIG_OTHER_AXIS};

unsigned bitOf(ConfigType kind) { return kind + kFlagBits; }

// How the records of one kind lie in an item.
struct RecordReader {
    // Fixed length of the record at the bytes; null for a generic header.
    std::function<unsigned(const unsigned char*)> fixedLength;
    // Builds the record from `length` bytes.
    std::function<std::shared_ptr<AbstractConfig>(const unsigned char*, unsigned)> build;
    // Names the record in "Empty or oversized" lines (generic header kinds).
    const wchar_t* name;
    // A new record equal to the given one; null when it is not of the kind's
    // own class.
    std::shared_ptr<AbstractConfig> (*copy)(const AbstractConfig&);
};

// Copies through the record's own copy constructor, with no detour through bytes or text. Merge
// takes a null result as the sign to try the text form instead.
template <class Record>
std::shared_ptr<AbstractConfig> copyOf(const AbstractConfig& record)
{
    // The exact dynamic type has to match. A class derived from Record would pass a dynamic_cast,
    // but copying it as a Record would slice off its own fields.
    if (typeid(record) != typeid(Record)) {
        return nullptr;
    }
    return std::make_shared<Record>(static_cast<const Record&>(record));
}

// For records whose length does not depend on their bytes. The name stays null because it is
// logged only in the branch for generic headers, which a reader with fixedLength does not enter.
template <class Record>
RecordReader fixed()
{
    return {[](const unsigned char*) { return Record::GetLength(); },
            [](const unsigned char* bytes, unsigned) { return std::make_shared<Record>(bytes); }, nullptr,
            &copyOf<Record>};
}

// The empty fixedLength sends the decoder to the length in the generic header. The kind is
// captured because one class, GenericSensorConfig, serves several kinds and has to be told which
// one it is.
RecordReader generic(ConfigType kind, const wchar_t* name)
{
    return {nullptr,
            [kind](const unsigned char* bytes, unsigned length) {
                return std::make_shared<GenericSensorConfig>(bytes, kind, length);
            },
            name, &copyOf<GenericSensorConfig>};
}

// Like generic, but for classes that stand for a single kind and so take just the bytes and their
// length.
template <class Record>
RecordReader genericRecord(const wchar_t* name)
{
    return {nullptr,
            [](const unsigned char* bytes, unsigned length) { return std::make_shared<Record>(bytes, length); },
            name, &copyOf<Record>};
}

// Null for the kinds that have no record (19, 23 and above).
const RecordReader* readerOf(ConfigType kind)
{
    // Built once, on the first call, and unchanged afterwards, so the pointers handed out stay
    // valid while the program runs. RadioConfig has its own entry because its length is worked out
    // from the record's bytes. A new kind needs an entry here to be decoded at all.
    static const std::map<ConfigType, RecordReader> readers{
        {CONFIG_RADIO,
         {[](const unsigned char* bytes) { return RadioConfig::GetLength(bytes); },
          [](const unsigned char* bytes, unsigned) { return std::make_shared<RadioConfig>(bytes); }, nullptr,
          &copyOf<RadioConfig>}},
        {CONFIG_GLOBAL_SAMPLING, fixed<GlobalSamplingConfig>()},
        {CONFIG_ACCEL, fixed<AccelConfig>()},
        {CONFIG_COMPASS, fixed<CompassConfig>()},
        {CONFIG_TRIPLE_AXIS, generic(CONFIG_TRIPLE_AXIS, L"GenericSensorConfig (triple axis)")},
        {CONFIG_STATUS, fixed<StatusConfig>()},
        {CONFIG_HEARTBEAT, fixed<HeartBeatConfig>()},
        {CONFIG_TEMPERATURE, fixed<TemperatureConfig>()},
        {CONFIG_CORRELATION, fixed<CorrelationConfig>()},
        {CONFIG_LOGGING, fixed<LoggingConfig>()},
        {CONFIG_IMA, fixed<IMAConfig>()},
        {CONFIG_RTC, fixed<RTCConfig>()},
        {CONFIG_SINGLE_AXIS, generic(CONFIG_SINGLE_AXIS, L"GenericSensorConfig (single axis)")},
        {CONFIG_GYRO, fixed<GyroConfig>()},
        {CONFIG_QUAD_AXIS, generic(CONFIG_QUAD_AXIS, L"GenericSensorConfig (quad axis)")},
        {CONFIG_ADC, fixed<ADCConfig>()},
        {CONFIG_DETECTION, fixed<DetectionConfig>()},
        {CONFIG_ADC2, genericRecord<ADC2Config>(L"ADC2Config")},
        {CONFIG_ACCEL_EXT, fixed<AccelConfigExt>()},
        {CONFIG_DUAL_AXIS, generic(CONFIG_DUAL_AXIS, L"GenericSensorConfig (dual axis)")},
        {CONFIG_RASK_BOARD, genericRecord<RaskBoardConfig>(L"RaskBoardConfig")},
        {CONFIG_OTHER_AXIS, generic(CONFIG_OTHER_AXIS, L"GenericSensorConfig (other axis)")},
    };
    const auto found = readers.find(kind);
    return found == readers.end() ? nullptr : &found->second;
}

// The sensors of a record's configuration descriptors, in order.
std::vector<unsigned> configuredSensors(const GenericSensorConfig& record)
{
    std::vector<unsigned> sensors;
    for (const auto& descriptor : record.descriptors) {
        // Capability descriptors and empty slots are passed over. A sensor with two configuration
        // descriptors is listed twice, which does not matter to IsLastReceived, as it just
        // searches the list.
        if (descriptor && descriptor->GetDescriptorType() == AXIS_CONFIGURATION) {
            sensors.push_back(descriptor->GetSensorID());
        }
    }
    return sensors;
}

// The one generic kind a request or restore-defaults item asks for, which
// may carry arguments instead of records; CONFIG_NONE for other items.
ConfigType soleArgumentKind(const DBF& presence)
{
    // Without either flag the bytes behind the presence field are records, so no guess between the
    // two layouts is needed.
    if (!presence.Get(kRequestBit) && !presence.Get(kDefaultBit)) {
        return CONFIG_NONE;
    }
    unsigned requested = 0;
    ConfigType kind = CONFIG_NONE;
    for (const ConfigType candidate : kRequestArgumentKinds) {
        if (presence.Get(bitOf(candidate))) {
            ++requested;
            kind = candidate;
        }
    }
    // Two requested generic kinds count as none, because requestArgumentsAt has to parse the first
    // header as one given kind. Presence bits of other kinds are not counted.
    return requested == 1 ? kind : CONFIG_NONE;
}

// The length of the request-argument block at the offset, its two length
// bytes included, when the bytes there read as one; else 0. The writer has
// twelve bits for the length, so a longer block is not one. A block with
// content must hold its first header whole: only the block is written back.
std::size_t requestArgumentsAt(ConfigType kind, const unsigned char* bytes, std::size_t offset,
                               std::size_t available)
{
    // Besides the two length bytes at least one more byte must follow: with offset 5, 7 available
    // bytes give 0 and 8 go on to the checks below.
    if (offset + 2 >= available) {
        return 0;
    }
    // High byte first, and the length counts itself: 00 06 is a block of 6 bytes, which leaves 4
    // for headers.
    const std::size_t length = std::size_t{bytes[offset]} << 8 | bytes[offset + 1];
    // The upper limit also turns away many real records. One starting 40 03 would read as length
    // 16387, far above 4095.
    if (length > kLongestArgumentBlock || offset + length > available) {
        return 0;
    }
    // A block with content must contain its first header, so parsing stops at the block's end. For
    // lengths 0 to 2 there is no content, and the bytes up to the item's end are probed instead.
    const std::size_t headerEnd = length > 2 ? offset + length : available;
    try {
        const AxisConfigHeader header(kind, bytes + offset + 2, static_cast<unsigned>(headerEnd - offset - 2));
        // An empty block still counts: it reads as a request without arguments.
        return header.GetLength() <= kLongestBareHeader ? std::max<std::size_t>(length, 2) : 0;
    } catch (const std::exception& error) {
        // A header that cannot be parsed is an ordinary outcome here: the answer is 0 and the
        // caller goes on to read records.
        TAVORIN_LOG(1, L"no request arguments: " << error.what());
    }
    return 0;
}

bool matches(const AxisConfig& descriptor, unsigned sensorId, AxisConfigDescriptorType descriptorType)
{
    return sensorId <= kLargestSensorId && descriptor.GetSensorID() == sensorId &&
           descriptor.GetDescriptorType() == descriptorType;
}

// Instance n is bit n - 1 of the mask, so instance 3 tests bit 2. The range check comes before the
// shift, since 0 would shift by a negative count. With -1 a descriptor passes whatever its mask,
// even 0.
bool hasInstance(const AxisConfig& descriptor, int instance)
{
    return instance == -1 ||
           (instance >= 1 && instance <= static_cast<int>(kInstances) &&
            (descriptor.GetInstanceMask() >> (instance - 1) & 1u) != 0);
}

}  // namespace

TavorinConfig::TavorinConfig() : TavorinConfig(kDefaultFirstLen) {}

TavorinConfig::TavorinConfig(unsigned firstLen) : data_(std::make_shared<TavorinConfigData>(firstLen)) {}

// The delegated constructor has already made the state, so the early returns below leave a usable
// container without records.
TavorinConfig::TavorinConfig(const std::vector<unsigned char>& item, unsigned firstLen) : TavorinConfig(firstLen)
{
    if (item.empty()) {
        return;
    }
    const std::size_t size = item.size();
    // A wrong length byte is just logged; decoding goes by the real size of the vector. A 0 is
    // accepted silently because it marks items too long for one byte.
    if (item[0] != 0 && item[0] != size) {
        TAVORIN_LOG(-1, L"size mismatch: qdpLength=" << unsigned{item[0]} << L", packetSize=" << size);
    }
    // From here on offsets and sizes count from the presence field, not from the length byte: a
    // 40-byte item has 39 available bytes.
    const unsigned char* bytes = item.data() + 1;
    const std::size_t available = size - 1;
    TavorinConfigData& data = *data_;

    std::size_t offset = data.dbf.Unpack(bytes, available);
    if (offset == 0) {
        TAVORIN_LOG(0, L"configuration item without a complete presence field, packetSize=" << available);
        return;
    }

    // A request for one generic kind may carry bare descriptor headers
    // instead of records.
    const ConfigType argumentKind = soleArgumentKind(data.dbf);
    // The arguments have to be tried before the records, as both start at the same offset. When
    // the block reads as arguments, no record is decoded.
    if (argumentKind != CONFIG_NONE) {
        if (const std::size_t length = requestArgumentsAt(argumentKind, bytes, offset, available)) {
            // The two length bytes are left out, because GetBytes computes them afresh. An empty
            // block gives an empty range here.
            data.requestData.assign(bytes + offset + 2, bytes + offset + length);
            return;
        }
    }
    // Kept because offset moves on with the records, while the check at the end needs the place
    // where they began.
    const std::size_t recordsStart = offset;

    // Ascending bits give the order in which GetBytes writes the records. Once the bytes run out
    // the loop stops; bits still set stay in the presence field without a record.
    for (unsigned bit = kFlagBits; bit < data.dbf.GetBitCount() && offset < available; ++bit) {
        if (!data.dbf.Get(bit)) {
            continue;
        }
        const auto kind = static_cast<ConfigType>(bit - kFlagBits);
        TAVORIN_LOG(1, L"configType=" << unsigned{kind} << L" (bit=" << bit << L") is set");
        data.lastReceived.erase(kind);

        const RecordReader* reader = readerOf(kind);
        std::size_t length = 0;
        bool fits = false;
        if (reader == nullptr) {
            TAVORIN_LOG(1, L"Unsupported config type, bit=" << bit);
        } else if (reader->fixedLength) {
            length = reader->fixedLength(bytes + offset);
            fits = offset + length <= available;
        } else {
            // The whole header must lie inside the item before its length is read. Otherwise
            // length stays 0 and the record counts as one whose end is unknown.
            if (offset + GenericConfig::GetHeaderSize() <= available) {
                length = GenericConfig::GetLength(bytes + offset);
            }
            // A zero length is refused too: it would leave offset in place, and the next kind
            // would be read from the same bytes.
            fits = length != 0 && offset + length <= available;
            if (!fits) {
                TAVORIN_LOG(0, L"Empty or oversized " << reader->name << L", length=" << length << L", offset="
                                                      << offset << L", packetSize=" << available);
            }
        }

        std::shared_ptr<AbstractConfig> record;
        if (fits) {
            try {
                // A runtime_error leaves record null while fits stays true, so the record's end is
                // still known and the kinds after it can be read.
                record = reader->build(bytes + offset, static_cast<unsigned>(length));
            } catch (const std::runtime_error& error) {
                TAVORIN_LOG(1, L"configType=" << unsigned{kind} << L" dropped: " << error.what());
            }
        }
        if (!record) {
            TAVORIN_LOG(1, L"packet length exceeded, bit=" << bit << L" configLen=" << (fits ? 0 : length));
            if (reader == nullptr) {
                // Nothing tells where such a record ends: it takes no bytes.
                continue;
            }
            // Kept as they came, so that the container writes back what it
            // read; a record whose end is unknown takes the rest of the item.
            const std::size_t end = fits ? offset + length : available;
            // With 40 bytes available, a record at offset 10 of length 12 that failed to build
            // keeps bytes 10 to 21, and reading goes on at 22. With a stated length of 35 it would
            // keep 10 to 39, and the loop ends.
            data.undecoded[kind].assign(bytes + offset, bytes + end);
            offset = end;
            continue;
        }
        data.configs[kind] = record;
        // The received bytes are held beside the record for two later uses: KeepRecordsAsReceived
        // may fall back to them, and Merge passes them to the text bounds check.
        data.sourceBytes[kind].assign(bytes + offset, bytes + offset + length);
        // Moves by the measured length, not by how much of the record its class understood, so the
        // next kind starts in the right place.
        offset += length;
        if (IsGenericSensorKind(kind)) {
            // The cast relies on the reader table building a GenericSensorConfig for the kinds
            // that IsGenericSensorKind accepts. Keep the two in step when adding a kind.
            data.lastReceived[kind] = configuredSensors(static_cast<const GenericSensorConfig&>(*record));
        }
    }
    // Only an item with one requested generic kind can be mistaken for arguments when written
    // back. The check runs last, as it needs the complete set of records.
    if (argumentKind != CONFIG_NONE && !data.configs.empty()) {
        KeepRecordsAsReceived(argumentKind, recordsStart);
    }
}

void TavorinConfig::KeepRecordsAsReceived(ConfigType argumentKind, std::size_t recordsStart)
{
    // A record writes its own bytes only as far as it understood them: bits
    // it does not keep come back as zeros. Behind a request's presence field
    // such bytes can read as request arguments, and the item the program
    // sends back would then hold no records at all.
    const std::vector<unsigned char> written = GetBytes();
    // Puts the written bytes through the same test the decoder uses. Skipping the length byte
    // makes recordsStart fit again, provided the presence field is packed to the length it was
    // read from.
    if (requestArgumentsAt(argumentKind, written.data() + 1, recordsStart, written.size() - 1) == 0) {
        return;
    }
    TavorinConfigData& data = *data_;
    TAVORIN_LOG(0, L"configuration request whose records would be written back as request arguments; "
                   L"its records are kept undecoded, as received");
    // The records of other kinds move as well, since the bytes are written as one run. Both maps
    // are cleared only after the loop, because it reads from them.
    for (const auto& entry : data.configs) {
        data.undecoded[entry.first] = data.sourceBytes[entry.first];
        // Without an entry IsLastReceived answers true for the kind, as it does when no sensors
        // are known.
        data.lastReceived.erase(entry.first);
    }
    data.configs.clear();
    data.sourceBytes.clear();
}

std::vector<unsigned char> TavorinConfig::GetBytes() const
{
    const TavorinConfigData& data = *data_;
    std::vector<unsigned char> bytes;
    bytes.reserve(kReservedItem);
    // Holds the place of the length byte, which is filled in at the end when the size is known.
    bytes.push_back(0);
    data.dbf.Pack(bytes);
    // Both maps are in kind order: the records go out in ascending kind.
    auto undecoded = data.undecoded.begin();
    // Merges two sorted maps with one iterator that keeps its place between calls. With decoded
    // kinds 0 and 4 and undecoded kind 2, the calls write 0, then 2, then 4.
    const auto writeUndecodedBefore = [&](unsigned kind) {
        for (; undecoded != data.undecoded.end() && undecoded->first < kind; ++undecoded) {
            bytes.insert(bytes.end(), undecoded->second.begin(), undecoded->second.end());
        }
    };
    for (const auto& entry : data.configs) {
        writeUndecodedBefore(entry.first);
        entry.second->GetBytes(bytes);
    }
    // The largest unsigned value lets through what is left: undecoded kinds above the last decoded
    // one, or all of them when there are no records.
    writeUndecodedBefore(~0u);
    // Arguments and records share the same place in the item, so a held record of either sort,
    // decoded or not, keeps the arguments out. One of the two flags must be set as well.
    if ((GetIsRequest() || GetIsDefault()) && data.configs.empty() && data.undecoded.empty() &&
        !data.requestData.empty()) {
        // The length includes its own two bytes: one typed bare header of 4 bytes gives 6, written
        // as 00 06.
        const std::size_t length = 2 + data.requestData.size();
        bytes.push_back(static_cast<unsigned char>((length >> 8) & 0x0F));
        bytes.push_back(static_cast<unsigned char>(length & 0xFF));
        bytes.insert(bytes.end(), data.requestData.begin(), data.requestData.end());
    }
    // A total of 255 bytes is written as 255, and 256 as 0.
    bytes[0] = static_cast<unsigned char>(bytes.size() <= kTavorinConfigLongestCountedItem ? bytes.size() : 0);
    // Replaces the top two bits and keeps the rest: 45 becomes 85 in hexadecimal. Presence fields
    // with a longer first part, such as the 7 used for flash blocks, are left unmarked.
    if (data.dbf.GetFirstLen() <= kLongestMarkedFirstLen) {
        bytes[1] = static_cast<unsigned char>((bytes[1] & ~kItemMarkMask) | kItemMark);
    }
    return bytes;
}

TavorinConfig TavorinConfig::GetDeepCopy() const
{
    // Going through the bytes rebuilds the records, so none is shared with this container. The
    // same firstLen is needed to read the presence field back.
    TavorinConfig copy(GetBytes(), data_->dbf.GetFirstLen());
    // Decoding lists the sensors found in the bytes, which can include descriptors AddConfig
    // carried over from earlier records. The original list is put back over that.
    copy.data_->lastReceived = data_->lastReceived;
    copy.data_->UpdateChannelMapAndModulo(this);
    return copy;
}

TavorinConfig TavorinConfig::GetContainerCopy() const
{
    // The constructor gives the copy a state of its own, which the assignment then fills. The
    // record pointers are copied, not the records, so a change made inside a record shows in both
    // containers.
    TavorinConfig copy(data_->dbf.GetFirstLen());
    *copy.data_ = *data_;
    return copy;
}

void TavorinConfig::Merge(const TavorinConfig& other)
{
    std::vector<unsigned char> scratch;
    // Replacing a record of a kind leaves the map's nodes where they are:
    // a container may merge itself.
    for (const auto& entry : other.data_->configs) {
        const RecordReader* reader = readerOf(entry.first);
        // AddConfig appends held descriptors to the record it is given, so it must get a copy;
        // otherwise the other container's record would grow as well.
        std::shared_ptr<AbstractConfig> copy = reader != nullptr ? reader->copy(*entry.second) : nullptr;
        if (!copy) {
            // A class of its own that only the text form can copy.
            try {
                copy = data_->ParseSensorConfig(entry.first, entry.second->ToString());
            } catch (const std::exception& error) {
                // A failed text copy is logged and the kind is skipped, which leaves this
                // container's record of that kind as it was.
                TAVORIN_LOG(0, L"getConfig " << error.what());
            }
        } else {
            // Records that came in through AddConfig have no source bytes, in which case the check
            // gets a null pointer.
            const auto source = other.data_->sourceBytes.find(entry.first);
            data_->CheckTextBounds(*copy, source != other.data_->sourceBytes.end() ? &source->second : nullptr,
                                   scratch);
        }
        if (copy) {
            AddConfig(copy);
        }
    }
    // Replaces the whole map instead of joining the two: a kind the other container has no list
    // for loses its list here too. Undecoded bytes and request arguments are not taken over.
    data_->lastReceived = other.data_->lastReceived;
}

bool TavorinConfig::GetIsRequest() const { return data_->dbf.Get(kRequestBit); }

bool TavorinConfig::GetIsDefault() const { return data_->dbf.Get(kDefaultBit); }

// The flags live in the presence field itself, so GetBytes writes them without further steps. They
// also decide whether request arguments are written.
void TavorinConfig::SetIsRequest(bool isRequest) { data_->dbf.Set(kRequestBit, isRequest); }

void TavorinConfig::SetIsDefault(bool isDefault) { data_->dbf.Set(kDefaultBit, isDefault); }

const DBF& TavorinConfig::GetDBF() const { return data_->dbf; }

const std::vector<unsigned char>& TavorinConfig::GetRequestData() const { return data_->requestData; }

void TavorinConfig::AddConfig(const std::shared_ptr<AbstractConfig>& record)
{
    if (!record) {
        TAVORIN_LOG(0, L"nullptr configuration");
        return;
    }
    TavorinConfigData& data = *data_;
    const ConfigType kind = record->GetConfigType();
    data.dbf.Set(bitOf(kind), true);
    auto* added = dynamic_cast<GenericSensorConfig*>(record.get());
    // HasConfig with -1 asks for a configuration descriptor of whichever sensor. It returns true
    // for a generic kind only after its own dynamic_cast succeeded, which the static_cast below
    // relies on.
    if (added != nullptr && IsGenericSensorKind(kind) && HasConfig(kind, -1, AXIS_CONFIGURATION)) {
        // A copy: the held record may be the one being added.
        const auto held = static_cast<const GenericSensorConfig&>(*data.configs[kind]).descriptors;
        for (const auto& kept : held) {
            if (!kept) {
                continue;
            }
            // A held descriptor of sensor 10 with mask 1 stays beside a new one with mask 2, since
            // all three values must agree. Descriptors appended in earlier rounds are searched
            // too, so held duplicates collapse into the first. Adding the held record to itself
            // appends nothing.
            const bool replaced =
                std::any_of(added->descriptors.begin(), added->descriptors.end(), [&](const auto& own) {
                    return own && own->GetSensorID() == kept->GetSensorID() &&
                           own->GetDescriptorType() == kept->GetDescriptorType() &&
                           own->GetInstanceMask() == kept->GetInstanceMask();
                });
            if (!replaced) {
                added->descriptors.push_back(kept);
            }
        }
    }
    data.configs[kind] = record;
    // Leaving the old undecoded bytes would make GetBytes write the kind twice.
    data.undecoded.erase(kind);
    // The stored bytes belong to the record just replaced and would mislead Merge.
    data.sourceBytes.erase(kind);
    // GetChannelMap and GetLowestModulo fill their cache only when it is empty or 0, so a change
    // of records has to end with this call.
    data.Forget();
}

void TavorinConfig::AddConfig(ConfigType kind, int sensorId, AxisConfigDescriptorType descriptorType)
{
    TavorinConfigData& data = *data_;
    // An id outside 0 to 255, such as -1, adds no header and just marks the kind as requested.
    if (sensorId >= 0 && sensorId <= static_cast<int>(kLargestSensorId)) {
        const auto sensor = static_cast<std::uint8_t>(sensorId);
        const bool typed = AxisConfig::HasDescriptorType(kind, sensor);
        // Sensor 7 gives 40 03 07 without a descriptor type; with one it gives 40 04 07 and the
        // type byte. Repeated calls append further headers to the same block.
        data.requestData.push_back(kBareHeaderRevision1);
        data.requestData.push_back(static_cast<unsigned char>(kBareHeaderSize + (typed ? 1 : 0)));
        data.requestData.push_back(sensor);
        if (typed) {
            data.requestData.push_back(descriptorType);
        }
    }
    // Sets the kind's bit, not the request flag. Unless SetIsRequest or SetIsDefault is called
    // too, GetBytes leaves the arguments out.
    data.dbf.Set(bitOf(kind), true);
    data.Forget();
}

bool TavorinConfig::HasConfigs() const { return !data_->configs.empty(); }

std::shared_ptr<AbstractConfig> TavorinConfig::GetConfig(ConfigType kind) const
{
    // Looks at decoded records only: a kind held as undecoded bytes gives null although its
    // presence bit is set.
    const auto found = data_->configs.find(kind);
    return found == data_->configs.end() ? nullptr : found->second;
}

bool TavorinConfig::HasConfig(ConfigType kind, int sensorId, AxisConfigDescriptorType descriptorType) const
{
    const auto record = GetConfig(kind);
    // For other kinds the sensor and descriptor type play no part; a held record is enough.
    if (!IsGenericSensorKind(kind) || !record) {
        return record != nullptr;
    }
    const auto* generic = dynamic_cast<const GenericSensorConfig*>(record.get());
    // -1 stands for any sensor, so lower values are refused before the comparison below would
    // convert them to large unsigned numbers.
    if (sensorId < -1 || sensorId > static_cast<int>(kLargestSensorId) || generic == nullptr) {
        return false;
    }
    return std::any_of(generic->descriptors.begin(), generic->descriptors.end(), [&](const auto& descriptor) {
        return descriptor && descriptor->GetDescriptorType() == descriptorType &&
               (sensorId == -1 || descriptor->GetSensorID() == static_cast<unsigned>(sensorId));
    });
}

std::vector<unsigned> TavorinConfig::GetInstances(ConfigType kind, unsigned sensorId,
                                                  AxisConfigDescriptorType descriptorType) const
{
    std::vector<unsigned> instances;
    const auto record = GetConfig(kind);
    const auto* generic = dynamic_cast<const GenericSensorConfig*>(record.get());
    // A missing record ends here as well, because dynamic_cast of a null pointer gives null.
    if (!IsGenericSensorKind(kind) || generic == nullptr) {
        return instances;
    }
    for (const auto& descriptor : generic->descriptors) {
        if (!descriptor || !matches(*descriptor, sensorId, descriptorType)) {
            continue;
        }
        for (unsigned instance = 1; instance <= kInstances; ++instance) {
            // A mask of 5 gives instances 1 and 3. A second descriptor of the sensor with mask 6
            // covers 2 and 3 and adds just 2, so the result is 1, 3, 2.
            if ((descriptor->GetInstanceMask() >> (instance - 1) & 1u) != 0 &&
                std::find(instances.begin(), instances.end(), instance) == instances.end()) {
                instances.push_back(instance);
            }
        }
    }
    return instances;
}

std::vector<unsigned> TavorinConfig::GetSensorIDs(const ValueType& valueType) const
{
    const ConfigType kind = SpecificSensorSettings::GetConfigType(valueType);
    std::vector<unsigned> held;
    for (const unsigned candidate : SpecificSensorSettings::GetSensorIDs(valueType)) {
        // The range check must come before the cast: 0xFFFFFFFF would typically turn into -1,
        // which HasConfig takes as any sensor. The candidates keep their order, which GetSensorID
        // depends on when it falls back to the first.
        if (candidate <= kLargestSensorId && HasConfig(kind, static_cast<int>(candidate), AXIS_CONFIGURATION)) {
            held.push_back(candidate);
        }
    }
    return held;
}

unsigned TavorinConfig::GetSensorID(const ValueType& valueType) const
{
    constexpr unsigned kNone = 0xFFFFFFFF;
    const std::vector<unsigned> held = GetSensorIDs(valueType);
    if (held.empty()) {
        return kNone;
    }
    const ConfigType kind = SpecificSensorSettings::GetConfigType(valueType);
    // Sampler settings are compared for these two kinds alone; for the others the first held
    // sensor wins.
    if (kind != CONFIG_SINGLE_AXIS && kind != CONFIG_TRIPLE_AXIS) {
        return held.front();
    }
    // The explicit return type lets both branches hand back their common base by reference. For
    // single axis the -1 picks the sensor's first configuration descriptor, whatever its instance.
    const auto samplerOf = [&](unsigned sensor) -> const SamplerConfig& {
        if (kind == CONFIG_SINGLE_AXIS) {
            return GetSingleAxisConfig(sensor, -1);
        }
        return GetTripleAxisConfig(sensor);
    };
    unsigned sampling = kNone;
    // If sensors 1, 2 and 3 are held, 2 samples and 3 samples and transmits, the answer is 3.
    // Without 3 it is 2, and if none samples it is 1.
    for (const unsigned sensor : held) {
        const SamplerConfig& sampler = samplerOf(sensor);
        if (sampler.enableSampling && sampler.enableTransmit) {
            return sensor;
        }
        if (sampler.enableSampling && sampling == kNone) {
            sampling = sensor;
        }
    }
    return sampling != kNone ? sampling : held.front();
}

bool TavorinConfig::IsLastReceived(ConfigType kind, unsigned sensorId) const
{
    const auto found = data_->lastReceived.find(kind);
    // An empty list counts as unknown too, so a record without configuration descriptors does not
    // rule out a sensor.
    if (found == data_->lastReceived.end() || found->second.empty()) {
        return true;
    }
    return std::find(found->second.begin(), found->second.end(), sensorId) != found->second.end();
}

namespace {

template <class Record>
const Record& typedRecord(const TavorinConfig& config, ConfigType kind, const char* missing)
{
    const auto record = config.GetConfig(kind);
    if (!record) {
        throw std::runtime_error(missing);
    }
    // The reference outlives the local pointer because the container still holds the record. It
    // stays good until the record is replaced or the last container holding it goes away, so
    // callers should not keep it across AddConfig or Merge.
    return dynamic_cast<const Record&>(*record);
}

// The first descriptor of the generic record that `accept` takes; the texts
// name what is missing.
template <class Descriptor>
const Descriptor& findDescriptor(const TavorinConfig& config, ConfigType kind, const std::string& className,
                                 const std::function<bool(const AxisConfig&)>& accept,
                                 const std::function<std::string()>& notFound)
{
    const auto record = config.GetConfig(kind);
    const auto* generic = dynamic_cast<const GenericSensorConfig*>(record.get());
    // A missing record and one of another class end in the same message here, whereas typedRecord
    // reports the second as std::bad_cast.
    if (generic == nullptr) {
        throw std::runtime_error(className + " not found");
    }
    for (const auto& descriptor : generic->descriptors) {
        if (descriptor && accept(*descriptor)) {
            return dynamic_cast<const Descriptor&>(*descriptor);
        }
    }
    // The text comes from a function so that it is put together only on failure.
    throw std::runtime_error(notFound());
}

template <class Descriptor>
const Descriptor& descriptorOf(const TavorinConfig& config, ConfigType kind, unsigned sensorId,
                               AxisConfigDescriptorType descriptorType, const std::string& className)
{
    // The lambdas capture by reference, which works because findDescriptor calls them before it
    // returns and does not store them.
    return findDescriptor<Descriptor>(
        config, kind, className,
        [&](const AxisConfig& descriptor) { return matches(descriptor, sensorId, descriptorType); },
        [&] { return className + " for sensorID not found"; });
}

template <class Descriptor>
const Descriptor& instanceOf(const TavorinConfig& config, unsigned sensorId, int instance,
                             AxisConfigDescriptorType descriptorType, const std::string& className)
{
    return findDescriptor<Descriptor>(
        config, CONFIG_SINGLE_AXIS, className,
        [&](const AxisConfig& descriptor) {
            return matches(descriptor, sensorId, descriptorType) && hasInstance(descriptor, instance);
        },
        [&] {
            // Picks the message: a sensor that is held but lacks the instance is told apart from a
            // sensor that is not held. The range check again guards the cast, as GetSensorID's
            // 0xFFFFFFFF could otherwise become -1 and match any sensor.
            const bool byInstance =
                instance != -1 && sensorId <= kLargestSensorId &&
                config.HasConfig(CONFIG_SINGLE_AXIS, static_cast<int>(sensorId), descriptorType);
            return className + (byInstance ? " instance" : " sensorID") + "type not found";
        });
}

}  // namespace

const RadioConfig& TavorinConfig::GetRadioConfig() const
{
    return typedRecord<RadioConfig>(*this, CONFIG_RADIO, "RadioConfig not found");
}
const GlobalSamplingConfig& TavorinConfig::GetGlobalSamplingConfig() const
{
    return typedRecord<GlobalSamplingConfig>(*this, CONFIG_GLOBAL_SAMPLING, "GlobalSamplingConfig not found");
}
const AccelConfig& TavorinConfig::GetAccelConfig() const
{
    return typedRecord<AccelConfig>(*this, CONFIG_ACCEL, "AccelConfig not found");
}
const CompassConfig& TavorinConfig::GetCompassConfig() const
{
    return typedRecord<CompassConfig>(*this, CONFIG_COMPASS, "CompassConfig not found");
}
const StatusConfig& TavorinConfig::GetStatusConfig() const
{
    return typedRecord<StatusConfig>(*this, CONFIG_STATUS, "StatusConfig not found");
}
const HeartBeatConfig& TavorinConfig::GetHeartBeatConfig() const
{
    return typedRecord<HeartBeatConfig>(*this, CONFIG_HEARTBEAT, "HeartBeatConfig not found");
}
const TemperatureConfig& TavorinConfig::GetTemperatureConfig() const
{
    return typedRecord<TemperatureConfig>(*this, CONFIG_TEMPERATURE, "TemperatureConfig not found");
}
const CorrelationConfig& TavorinConfig::GetCorrelationConfig() const
{
    return typedRecord<CorrelationConfig>(*this, CONFIG_CORRELATION, "CorrelationConfig not found");
}
const LoggingConfig& TavorinConfig::GetLoggingConfig() const
{
    return typedRecord<LoggingConfig>(*this, CONFIG_LOGGING, "LoggingConfig not found");
}
const IMAConfig& TavorinConfig::GetIMAConfig() const
{
    return typedRecord<IMAConfig>(*this, CONFIG_IMA, "IMAConfig not found");
}
const RTCConfig& TavorinConfig::GetRTCConfig() const
{
    return typedRecord<RTCConfig>(*this, CONFIG_RTC, "RTCConfig not found");
}
const GyroConfig& TavorinConfig::GetGyroConfig() const
{
    return typedRecord<GyroConfig>(*this, CONFIG_GYRO, "GyroConfig not found");
}
const ADCConfig& TavorinConfig::GetADCConfig() const
{
    return typedRecord<ADCConfig>(*this, CONFIG_ADC, "ADCConfig not found");
}
const DetectionConfig& TavorinConfig::GetDetectionConfig() const
{
    return typedRecord<DetectionConfig>(*this, CONFIG_DETECTION, "DetectionConfig not found");
}
const ADC2Config& TavorinConfig::GetADC2Config() const
{
    return typedRecord<ADC2Config>(*this, CONFIG_ADC2, "ADC2Config not found");
}
const AccelConfigExt& TavorinConfig::GetAccelConfigExt() const
{
    return typedRecord<AccelConfigExt>(*this, CONFIG_ACCEL_EXT, "AccelConfigExt not found");
}
const RaskBoardConfig& TavorinConfig::GetRaskBoardConfig() const
{
    return typedRecord<RaskBoardConfig>(*this, CONFIG_RASK_BOARD, "RaskBoardConfig not found");
}

const GenericSensorConfig& TavorinConfig::GetGenericSensorConfig(ConfigType kind) const
{
    // Checked before the lookup so that an unsuitable kind gets its own message, whether or not a
    // record of that kind is held.
    if (!IsGenericSensorKind(kind)) {
        throw std::runtime_error("Unknown GenericSensorConfig type");
    }
    return typedRecord<GenericSensorConfig>(*this, kind, "GenericSensorConfig not found");
}

const DualAxisConfig& TavorinConfig::GetDualAxisConfig(unsigned sensorId) const
{
    return descriptorOf<DualAxisConfig>(*this, CONFIG_DUAL_AXIS, sensorId, AXIS_CONFIGURATION, "DualAxisConfig");
}
const TripleAxisConfig& TavorinConfig::GetTripleAxisConfig(unsigned sensorId) const
{
    return descriptorOf<TripleAxisConfig>(*this, CONFIG_TRIPLE_AXIS, sensorId, AXIS_CONFIGURATION,
                                          "TripleAxisConfig");
}
const QuadAxisConfig& TavorinConfig::GetQuadAxisConfig(unsigned sensorId) const
{
    return descriptorOf<QuadAxisConfig>(*this, CONFIG_QUAD_AXIS, sensorId, AXIS_CONFIGURATION, "QuadAxisConfig");
}
const OtherAxisConfig& TavorinConfig::GetOtherAxisConfig(unsigned sensorId) const
{
    return descriptorOf<OtherAxisConfig>(*this, CONFIG_OTHER_AXIS, sensorId, AXIS_CONFIGURATION, "OtherAxisConfig");
}
const OtherAxisCapability& TavorinConfig::GetOtherAxisCapability(unsigned sensorId) const
{
    // Capability and configuration descriptors of a sensor lie in the same record of this kind;
    // the descriptor type is what separates this getter from GetOtherAxisConfig.
    return descriptorOf<OtherAxisCapability>(*this, CONFIG_OTHER_AXIS, sensorId, AXIS_CAPABILITY,
                                             "OtherAxisCapability");
}
const SingleAxisConfig& TavorinConfig::GetSingleAxisConfig(unsigned sensorId, int instance) const
{
    return instanceOf<SingleAxisConfig>(*this, sensorId, instance, AXIS_CONFIGURATION, "SingleAxisConfig");
}
const SingleAxisCapability& TavorinConfig::GetSingleAxisCapability(unsigned sensorId, int instance) const
{
    return instanceOf<SingleAxisCapability>(*this, sensorId, instance, AXIS_CAPABILITY, "SingleAxisCapability");
}

std::map<unsigned, Channel> TavorinConfig::GetChannelMap() const
{
    // An empty map doubles as the mark for not yet computed, so a container without channels
    // repeats the work on each call. The result is a copy that later changes do not touch.
    if (data_->channelMap.empty()) {
        data_->UpdateChannelMapAndModulo(this);
    }
    return data_->channelMap;
}

unsigned TavorinConfig::GetLowestModulo() const
{
    // Here 0 is the mark for not yet computed. If it is still 0 after the update, 1 is returned in
    // its place, so callers do not get 0.
    if (data_->lowestModulo == 0) {
        data_->UpdateChannelMapAndModulo(this);
    }
    return data_->lowestModulo == 0 ? 1 : data_->lowestModulo;
}

std::wstring TavorinConfig::GetName(ConfigType type)
{
    // The position is the kind's number, so the order must follow ConfigType. Entry 19 has a name
    // although readerOf has no record for it.
    static const wchar_t* const kNames[] = {
        L"RadioConfig",      L"GlobalSamplingConfig", L"AccelConfig",      L"CompassConfig",
        L"TripleAxisConfig", L"StatusConfig",         L"HeartBeatConfig",  L"TemperatureConfig",
        L"CorrelationConfig", L"LoggingConfig",       L"IMAConfig",        L"RTCConfig",
        L"SingleAxisConfig", L"GyroConfig",           L"QuadAxisConfig",   L"ADCConfig",
        L"DetectionConfig",  L"ADC2Config",           L"AccelConfigExt",   L"CompassConfigExt",
        L"DualAxisConfig",   L"RaskBoardConfig",      L"OtherAxisConfig",
    };
    if (type < sizeof kNames / sizeof kNames[0]) {
        return kNames[type];
    }
    return type == CONFIG_NONE ? L"0xFF" : L"";
}

ConfigType TavorinConfig::GetConfigType(const std::wstring& name)
{
    constexpr unsigned kKinds = CONFIG_OTHER_AXIS + 1;
    // An exact, case-sensitive search through the names of kinds 0 to 22. The text 0xFF is not
    // among them, so it gives 23 and not CONFIG_NONE.
    for (unsigned kind = 0; kind < kKinds; ++kind) {
        if (GetName(static_cast<ConfigType>(kind)) == name) {
            return static_cast<ConfigType>(kind);
        }
    }
    return static_cast<ConfigType>(kKinds);
}

}  // namespace tavorin
