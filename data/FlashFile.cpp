/*
 * Decodes one binary record into the public fields of FlashFile, driven by the constructor. The
 * type byte chooses a parse step, which fills samples, configs and commands and returns the
 * position where it stopped reading. The constructor then hands the results to the listener and
 * logs bytes left over. A record may name its own node, so the parse steps settle nodeID before
 * they report or file anything under it. Service responses and bias tables are passed on during
 * parsing, ahead of that final call.
 */
#include "data/FlashFile.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "data/Bytes.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "data/Sample.h"
#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/command/IOConfigCommands.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/FlashFileFormat.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin {

namespace {

// A parse step that ended the record early: no listener call, no check of
// bytes left over.
constexpr std::size_t kStopped = std::numeric_limits<std::size_t>::max();

constexpr std::uint32_t kNodeDataFrames = 0;
constexpr std::uint32_t kNodeDataFramesToo = 1;
constexpr std::uint32_t kNodeDataSampleCount = 5;
constexpr std::uint8_t kQDP2Bit = 0x80;
constexpr std::uint8_t kBiasTablesFollow = 3;
constexpr unsigned kNoAddress = 0xFFFF;

constexpr std::uint32_t kBiasSignature = 0x479C2AC5;
// The header holds the signature in bytes 0 to 3, then one byte each for revision, first unit,
// last unit and entries per unit. An entry is four floats and a 16-bit number, 18 bytes.
constexpr std::size_t kBiasHeader = 8;
constexpr std::size_t kBiasEntry = 18;
constexpr int kBiasRows = 130;
constexpr int kBiasUnits = 65;

// Neither helper checks the length: the caller must make sure that four or two bytes exist from
// `at` on.
std::uint32_t be32(const std::vector<std::uint8_t>& bytes, std::size_t at) { return utils::getUnsigned(&bytes[at], 32); }
std::uint32_t be16(const std::vector<std::uint8_t>& bytes, std::size_t at) { return utils::getUnsigned(&bytes[at], 16); }

void appendRow(std::string& text, int index, float x, float y, float z, float variance, int temp)
{
    char row[96];
    // FLT_MAX marks a row without an entry. In fixed form it has 39 digits before the point, more
    // than varianceText holds, so it is written as 3.40e+38.
    const char* varianceForm = variance == FLT_MAX ? "%9.2e" : "%9.4f";
    char varianceText[32];
    std::snprintf(varianceText, sizeof varianceText, varianceForm, static_cast<double>(variance));
    std::snprintf(row, sizeof row, "%3d:%8.2f,%8.2f,%8.2f,%s,%5d\n", index + 1, static_cast<double>(x),
                  static_cast<double>(y), static_cast<double>(z), varianceText, temp);
    text += row;
}

// A stored reply no longer knows the request it answered; the answers
// that are recorded are told apart by their size and layout.
constexpr std::uint8_t kStoredReplyType = 1;
constexpr std::size_t kStoredHeaderV0 = 2;
constexpr std::size_t kStoredHeaderV1 = 3;
constexpr std::size_t kStoredEchoBytes = 4;
constexpr std::size_t kStoredSerialBytes = 8;
constexpr std::uint8_t kStoredSerialType = 2;
constexpr std::uint8_t kStoredVersionType = 3;
constexpr unsigned kStoredLayoutShift = 6;
constexpr std::size_t kStoredLayoutBytes[] = {5, 13};

// Finds the request from the payload alone. The two answers of fixed size are tried first, so 8
// bytes give kStoredSerialType whatever the first byte holds. The others go by its top two bits:
// 0x41 is layout 1 and needs 13 bytes. On false, group and type stay unchanged.
bool storedReplyRequest(const std::uint8_t* payload, std::size_t size, ServiceGroup& group, std::uint8_t& type)
{
    struct FixedAnswer {
        std::size_t size;
        ServiceGroup group;
        std::uint8_t type;
    };
    static constexpr FixedAnswer kFixed[] = {{kStoredEchoBytes, SERVICE_GENERAL, 0},
                                             {kStoredSerialBytes, SERVICE_DEVICE, kStoredSerialType}};
    for (const FixedAnswer& answer : kFixed) {
        if (size == answer.size) {
            group = answer.group;
            type = answer.type;
            return true;
        }
    }
    const unsigned layout = size == 0 ? 2 : payload[0] >> kStoredLayoutShift;
    // Some nodes label a layout-1 answer wrongly; it then holds type 32 at byte 1.
    const bool mislabelled = size >= kStoredLayoutBytes[1] && utils::getUnsigned(payload + 1, 32) == 32;
    // The test for layout < 2 comes first, as it keeps the index inside the two-element table.
    if ((layout < 2 && size >= kStoredLayoutBytes[layout]) || mislabelled) {
        group = SERVICE_DEVICE;
        type = kStoredVersionType;
        return true;
    }
    return false;
}

}  // namespace

// When a parse step returns kStopped, what was decoded until then stays in the fields, but
// Received is not called. Samples alone do not cause that call either: it needs a configuration or
// a command.
FlashFile::FlashFile(const std::vector<std::uint8_t>& bytes, unsigned pos, TransformSample& ts, unsigned nodeID)
    : nodeID(nodeID),
      portName(ts.getPortName()),
      samples(std::make_shared<std::vector<Sample>>()),
      configs(std::make_shared<std::vector<TavorinConfig>>()),
      commands(std::make_shared<std::vector<TavorinCommands>>())
{
    if (bytes.size() <= pos) {
        TAVORIN_LOG(0, L"FlashFile not enough header bytes for format, size=" << bytes.size() << L", buffer="
                                                                                << utils::toHex(bytes, 0, 0));
        return;
    }
    // The top bit tells the protocol and the rest the type: 0x85 is type 5 in QDP2, 0x05 is type 5
    // in QDP.
    fileType = bytes[pos] & 0x7F;
    protocol = (bytes[pos] & kQDP2Bit) != 0 ? QDP2 : QDP;
    std::size_t readPos = pos + 1;
    switch (fileType) {
    case kNodeDataFrames:
    case kNodeDataFramesToo:
    case kNodeDataSampleCount:
        readPos = ParseNodeData(bytes, pos, ts);
        break;
    case FLASH_FILE_PROTOCOL_MESSAGE:
        readPos = ParseMessage(bytes, pos, ts);
        break;
    case FLASH_FILE_SOURCE_INFO:
        sourceInfo = std::make_shared<LogWriterSourceInfo>();
        try {
            readPos =
                DataProtocolHeader::decodeInfo(bytes, pos + 1, static_cast<unsigned>(bytes.size()), *sourceInfo);
        } catch (const std::exception& error) {
            // One damaged text must not end the reading of the whole file.
            TAVORIN_LOG(-1, L"Skipping source information record: " << utils::str2wstr(error.what()));
            // The object may be partly filled when decodeInfo throws, so it is dropped. Moving
            // readPos to the end keeps the leftover message from following this one.
            sourceInfo.reset();
            readPos = bytes.size();
        }
        break;
    case FLASH_FILE_NODE_CONFIG:
        readPos = ParseConfigFile(bytes, pos, ts);
        break;
    default:
        TAVORIN_LOG(0, L"Unsupported fileType: " << fileType);
        break;
    }
    if (readPos == kStopped) {
        return;
    }
    if (!configs->empty() || !commands->empty()) {
        // The bare name nodeID is the constructor's parameter here. The member may meanwhile hold
        // the node that the record itself named, hence this->.
        ts.getListener()->Received(portName, this->nodeID, configs, commands, samples);
    }
    if (readPos < bytes.size()) {
        TAVORIN_LOG(0, L"reading left some bytes, offset=" << readPos << L", size=" << bytes.size());
    }
}

FlashFile::~FlashFile() = default;

std::size_t FlashFile::ParseNodeData(const std::vector<std::uint8_t>& bytes, std::size_t pos, TransformSample& ts)
{
    if (bytes.size() < pos + 5) {
        TAVORIN_LOG(0, L"FlashFile not enough header bytes for sn, size=" << bytes.size() << L", buffer="
                                                                            << utils::toHex(bytes, 0, 0));
        return kStopped;
    }
    sn = be32(bytes, pos + 1);
    if (bytes.size() == pos + 5) {
        TAVORIN_LOG(0, L"FlashFile no payload, size=" << bytes.size() << L", sn=" << sn);
        return kStopped;
    }
    // Set to true or false for each node data record, so that the choice made for an earlier
    // record does not carry over to this one.
    ts.setUseSampleCount(nodeID, fileType == kNodeDataSampleCount);
    const std::size_t end = DataProtocolHeader::parse(bytes, static_cast<unsigned>(pos + 5),
                                                      static_cast<unsigned>(bytes.size()), protocol, nodeID, sn, ts,
                                                      *samples, *configs, *commands);
    GetSNFromIOCommand(ts);
    return end;
}

std::size_t FlashFile::ParseMessage(const std::vector<std::uint8_t>& bytes, std::size_t pos, TransformSample& ts)
{
    const auto headers = std::make_shared<HeaderMap>();
    const unsigned size = static_cast<unsigned>(bytes.size());
    const unsigned headerEnd = GeneralProtocolHeader::parse(nullptr, bytes, static_cast<unsigned>(pos + 1), size, headers);
    // A header end beyond the record would make DecodeServiceResponse copy from outside the
    // vector.
    if (headerEnd > size) {
        TAVORIN_LOG(0, L"header size mismatch, offset=" << headerEnd << L", bufferSize=" << size);
        return kStopped;
    }
    if (const auto ap = AddressingProtocolHeader::getHeader(*headers)) {
        // Must precede DecodeServiceResponse, which reports under nodeID.
        nodeID = ap->source;
    }
    if (const auto fep = FrameEncapsulationHeader::getHeader(*headers)) {
        sn = fep->sn;
    }
    DecodeServiceResponse(bytes, headerEnd, *headers, ts);
    const std::size_t end =
        DataProtocolHeader::parse(bytes, headerEnd, size, *headers, ts, *samples, *configs, *commands);
    GetSNFromIOCommand(ts);
    return end;
}

void FlashFile::DecodeServiceResponse(const std::vector<std::uint8_t>& bytes, std::size_t headerEnd,
                                      const HeaderMap& headers, TransformSample& ts)
{
    const auto service = ServiceProtocolHeader::getHeader(headers);
    if (!service) {
        return;
    }
    const std::size_t length = service->length;
    // Keeps the unsigned headerEnd - length from wrapping. With headerEnd 20 and length 8, bytes
    // 12 to 19 are copied.
    if (length > headerEnd) {
        TAVORIN_LOG(0, L"service header longer than the headers, length=" << length << L", headerEnd=" << headerEnd);
        return;
    }
    ServiceGroup group = service->group;
    std::uint8_t type = service->msgType;
    const std::vector<std::uint8_t> response(bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd - length),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd));
    if (group == SERVICE_GENERAL && type == kStoredReplyType) {
        const std::size_t header = service->version == 0 ? kStoredHeaderV0 : kStoredHeaderV1;
        // A version 0 reply of 10 bytes has a payload of 8, which becomes SERVICE_DEVICE with type
        // 2. A response no longer than its header gives payload 0 and is skipped.
        const std::size_t payload = response.size() > header ? response.size() - header : 0;
        if (!storedReplyRequest(response.data() + response.size() - payload, payload, group, type)) {
            TAVORIN_LOG(0, L"stored reply of an unknown request skipped, addrID=" << nodeID << L", buffer="
                                                                              << utils::toHex(response, 0, 0));
            return;
        }
    }
    serviceResponse = service->GetServiceResponse(response, group, type);
    ts.getListener()->ReceivedServiceResponse(portName, nodeID, serviceResponse);
}

// The byte after the type selects one of two forms. Nonzero, it is the item's length, counts
// itself, and an address may follow the item. Zero, it is the first of four length bytes that are
// not counted in the length, and a content byte, an address and bias blocks may follow.
std::size_t FlashFile::ParseConfigFile(const std::vector<std::uint8_t>& bytes, std::size_t p, TransformSample& ts)
{
    const std::size_t size = bytes.size();
    if (size < p + 2) {
        return kStopped;
    }
    const bool shortForm = bytes[p + 1] != 0;
    if (!shortForm && size < p + 5) {
        return kStopped;
    }
    // The item handed to the configuration parser, its length byte first.
    std::vector<std::uint8_t> item;
    std::uint64_t claimed = 0;
    std::size_t itemStart = 0;
    if (shortForm) {
        claimed = bytes[p + 1];
        itemStart = p + 1;
    } else {
        claimed = be32(bytes, p + 1);
        itemStart = p + 5;
        // The long form's length lies outside the item, so its last byte is put in front to give
        // the parser the length byte it expects.
        item.push_back(bytes[p + 4]);
    }
    const std::uint64_t available = size - itemStart;
    const bool cut = claimed > available;
    if (cut) {
        TAVORIN_LOG(0, L"configuration file claims " << claimed << L" bytes, record holds " << available);
    }
    const std::size_t taken = static_cast<std::size_t>(std::min(claimed, available));
    item.insert(item.end(), bytes.begin() + static_cast<std::ptrdiff_t>(itemStart),
                bytes.begin() + static_cast<std::ptrdiff_t>(itemStart + taken));
    TavorinConfig config(item, 7);

    std::size_t q = itemStart + taken;
    // A cut item took everything up to the record's end, so no address can follow it.
    if (!cut) {
        bool hasAddress = false;
        unsigned address = kNoAddress;
        std::uint8_t content = 0;
        if (shortForm) {
            if (q + 2 <= size) {
                address = be16(bytes, q);
                hasAddress = true;
                q += 2;
            }
        } else if (q < size) {
            content = bytes[q];
            if (q + 3 <= size) {
                address = be16(bytes, q + 1);
                hasAddress = true;
                q += 3;
            } else {
                q += 1;
            }
        }
        // Done before the bias blocks are read, because their tables are stored under nodeID.
        if (hasAddress && address != kNoAddress && address != nodeID) {
            TAVORIN_LOG(-1, L"addrID mismatch: addressingHeader=" << nodeID << L", cfgFile=" << address);
            nodeID = address;
        }
        if (content == kBiasTablesFollow && q + 2 <= size) {
            q = ParseBiasBlocks(bytes, q, ts);
        }
    }
    if (config.HasConfigs()) {
        configs->push_back(config);
    }
    return q;
}

// A block's length counts its own two bytes: 28 means a header of 8 bytes and one entry of 18. A
// length of zero, or one that runs past the record, ends the loop with q still on that block, and
// the constructor logs the rest as left over.
std::size_t FlashFile::ParseBiasBlocks(const std::vector<std::uint8_t>& bytes, std::size_t q,
                                       TransformSample& ts) const
{
    while (q + 2 <= bytes.size()) {
        const std::size_t blockLength = be16(bytes, q);
        if (blockLength == 0 || q + blockLength > bytes.size()) {
            break;
        }
        // A length of 1 would make blockLength - 2 wrap to a huge size.
        if (blockLength < 2) {
            TAVORIN_LOG(0, L"bias block shorter than its length field, length=" << blockLength);
            break;
        }
        const std::string table = parseGyroBiasTable(bytes.data() + q + 2, blockLength - 2);
        // Appended to the node's earlier text, also when parseGyroBiasTable returned an error
        // message instead of rows.
        ts.setBiasTable(nodeID, ts.getBiasTable(nodeID) + table);
        q += blockLength;
    }
    return q;
}

std::string FlashFile::parseGyroBiasTable(const std::uint8_t* table, std::size_t size) const
{
    if (size < kBiasHeader) {
        TAVORIN_LOG(0, L"bias table too short, size=" << size);
        return {};
    }
    char line[64];
    const std::uint32_t signature = utils::getUnsigned(table, 32);
    if (signature != kBiasSignature) {
        std::snprintf(line, sizeof line, "Invalid signature: 0x%04X\n", signature);
        return line;
    }
    if (table[4] != 0) {
        std::snprintf(line, sizeof line, "Unsupported revision: %u\n", unsigned{table[4]});
        return line;
    }
    const int first = static_cast<std::int8_t>(table[5]);
    const int last = static_cast<std::int8_t>(table[6]);
    const unsigned inc = table[7];
    if (inc == 0) {
        return "stInc error\n";
    }
    // Rows lie half a unit apart, so an odd inc above 2 has no entry there: 3 would give a stride
    // of 27 bytes, into the middle of an entry.
    if (inc > 2 && inc % 2 != 0) {
        return "ldInc error\n";
    }
    // With inc 1 a unit has one entry and only every second row is printed. With 2 all rows are
    // printed, and with 4 every second entry is passed over by a stride of 36.
    const int rowStep = inc <= 2 ? static_cast<int>(2 / inc) : 1;
    const std::size_t stride = inc <= 2 ? kBiasEntry : kBiasEntry * inc / 2;
    // Units run from first up to, but not including, last, limited to 0 and 65. For 10 and 20 this
    // gives start 20 and count 20, rows 20 to 39. A negative count leaves all rows empty.
    const int start = 2 * std::max(first, 0);
    const int count = 2 * (std::min(last, kBiasUnits) - std::max(first, 0));
    // Skips the entries of units below 0: first -20 with inc 1 begins at 8 + 18 * 20 = 368.
    std::size_t offset = kBiasHeader + kBiasEntry * inc * static_cast<std::size_t>(std::max(-first, 0));

    std::string text = "idx: offsetX, offsetY, offsetZ, variance, temp\n";
    bool beyond = false;
    for (int i = 0; i < kBiasRows; i += rowStep) {
        const bool holdsEntry = i >= start && i < start + count;
        // Testing offset <= size first keeps size - offset from wrapping.
        if (holdsEntry && offset <= size && size - offset >= kBiasEntry) {
            const std::uint8_t* entry = table + offset;
            appendRow(text, i, utils::getFloat(entry), utils::getFloat(entry + 4), utils::getFloat(entry + 8),
                      utils::getFloat(entry + 12), utils::getSigned(entry + 16, 16));
        } else {
            // Empty rows outside the table's units are normal. Only a missing entry inside them is
            // remembered, for one message after the loop.
            beyond = beyond || holdsEntry;
            appendRow(text, i, 0, 0, 0, FLT_MAX, -1);
        }
        if (holdsEntry) {
            offset += stride;
        }
    }
    if (beyond) {
        TAVORIN_LOG(0, L"bias table asks for entries beyond its " << size << L" bytes; rendered empty");
    }
    return text;
}

void FlashFile::GetSNFromIOCommand(const TransformSample& ts)
{
    if (sn != 0) {
        return;
    }
    for (const auto& envelope : *commands) {
        if (envelope.GetGroup() != 5 || envelope.GetType() != 0) {
            continue;
        }
        // The class is checked as well as group and type. The loop goes on after a match, so the
        // last matching command decides sn.
        if (const auto io = std::dynamic_pointer_cast<IOConfigSpecificCommand>(envelope.GetCommand())) {
            sn = DataProtocolHeader::getFrameNrFromIOCommand(*io, ts);
        }
    }
}

}  // namespace tavorin
