/*
 * Builds binary records made of a five-byte prefix, the header bytes and the payload bytes. The
 * prefix holds a 32-bit length, which counts the prefix itself, followed by one byte for the kind.
 * Two overloads assemble a record, one from headers already in bytes and one from a header map;
 * the others prepare their arguments and end in the first of these. They work on their arguments
 * alone and return a new vector.
 */
#include <cstddef>
#include <memory>

#include "data/Bytes.h"
#include "io/ConnectionHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"

namespace tavorin {

std::vector<std::uint8_t> ConnectionHandler::CreateFlashDumpStr(const std::vector<std::uint8_t>& header,
                                                                const std::vector<std::uint8_t>& payload,
                                                                FlashFileFormat kind)
{
    return CreateFlashDumpStr(header, payload, 0, payload.size(), kind);
}

// The range is half open and must satisfy start <= end <= bytes.size(), since it is turned into
// iterators as given. With an 8-byte header, start 10 and end 30, the length is 5 + 8 + 20 = 33.
std::vector<std::uint8_t> ConnectionHandler::CreateFlashDumpStr(const std::vector<std::uint8_t>& header,
                                                                const std::vector<std::uint8_t>& bytes,
                                                                std::size_t start, std::size_t end,
                                                                FlashFileFormat kind)
{
    constexpr std::size_t kPrefix = 5;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = bytes.begin() + static_cast<std::ptrdiff_t>(end);
    const std::size_t length = kPrefix + header.size() + (end - start);
    std::vector<std::uint8_t> record;
    record.reserve(length);
    // Makes the five prefix bytes exist before they are written by index; the inserts below then
    // append behind them.
    record.resize(kPrefix);
    utils::setUnsigned(record.data(), static_cast<std::uint32_t>(length), 32);
    record[4] = kind;
    record.insert(record.end(), header.begin(), header.end());
    record.insert(record.end(), first, last);
    return record;
}

// Serializes the headers straight into the record, which saves a separate header vector. The same
// rule holds for the range: start <= end <= bytes.size().
std::vector<std::uint8_t> ConnectionHandler::CreateFlashDumpStr(const HeaderMap& headers,
                                                                const std::vector<std::uint8_t>& bytes,
                                                                std::size_t start, std::size_t end,
                                                                FlashFileFormat kind)
{
    constexpr std::size_t kPrefix = 5;
    std::vector<std::uint8_t> record(kPrefix);
    GeneralProtocolHeader::appendBytes(headers, record, end - start);
    record.insert(record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                  bytes.begin() + static_cast<std::ptrdiff_t>(end));
    // The length can be set only now, because the size of the serialized headers is not known
    // beforehand. With 12 header bytes and 20 payload bytes it is 5 + 12 + 20 = 37.
    utils::setUnsigned(record.data(), static_cast<std::uint32_t>(record.size()), 32);
    record[4] = kind;
    return record;
}

// The bytes go in as the header part with an empty payload, so the record is the prefix followed
// by them unchanged.
std::vector<std::uint8_t> ConnectionHandler::CreateFlashDumpStr(const std::vector<std::uint8_t>& bytes,
                                                                FlashFileFormat kind)
{
    return CreateFlashDumpStr(bytes, {}, kind);
}

std::vector<std::uint8_t> ConnectionHandler::CreateFlashDumpStr(unsigned node, unsigned sampleNumber, bool routed,
                                                                TavorinProtocol protocol,
                                                                const std::vector<std::uint8_t>& data)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, routed, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(sampleNumber, false, 0, 0);
    // The protocol serves as the map key too, so it must be neither AP nor FEP, whose entry it
    // would replace.
    headers[protocol] = std::make_shared<DataProtocolHeader>(protocol, std::uint8_t{0});
    return CreateFlashDumpStr(GeneralProtocolHeader::getBytes(headers), data, FLASH_FILE_PROTOCOL_MESSAGE);
}

}  // namespace tavorin
