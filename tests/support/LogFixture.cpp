/*
 * Assembles the bytes of a binary log in memory with the same header and flash dump encoders the
 * program uses, so a test decides which records appear and in what order. The constructors lay
 * down the start of the log, the appending methods extend one shared buffer and return the fixture
 * for chaining, and Write passes the whole buffer to CompressedWriter. damageCompressed works
 * apart from the fixture, on a file already on disk.
 */
#include "support/LogFixture.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "data/Strings.h"
#include "io/CompressStream.h"
#include "io/ConnectionHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin::test {

namespace {

// Pairs an addressing header for the node with the inner header, which enters the map under its
// own type, so inner must not be null.
std::vector<std::uint8_t> record(const LogFixtureNode& node, const std::shared_ptr<SubProtocolHeader>& inner,
                                 const std::vector<std::uint8_t>& payload)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node.node, 0, node.routed, 0);
    headers[inner->type] = inner;
    return ConnectionHandler::CreateFlashDumpStr(GeneralProtocolHeader::getBytes(headers), payload,
                                                 FLASH_FILE_PROTOCOL_MESSAGE);
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

LogFixture::LogFixture(const LogWriterSourceInfo& info) : bytes_{'T', 'V', 'L', 'O', 'G'}
{
    const auto encoding = DataProtocolHeader::encodeInfo(info);
    if (!encoding.empty()) {
        append(bytes_, ConnectionHandler::CreateFlashDumpStr(encoding, FLASH_FILE_SOURCE_INFO));
    }
}

// The log is the magic alone because the delegated constructor skips a source record whose
// encoding has no bytes.
LogFixture::LogFixture() : LogFixture(EmptyInfo()) {}

LogFixture LogFixture::Bare()
{
    return LogFixture(NoMagic{});
}

LogWriterSourceInfo LogFixture::EmptyInfo()
{
    LogWriterSourceInfo info;
    // Cleared explicitly, so that a version text set by default cannot reach the encoding.
    info.versionInfo.clear();
    return info;
}

std::vector<std::uint8_t> LogFixture::NodeRecords(const LogFixtureNode& node)
{
    std::vector<std::uint8_t> bytes;
    // An empty response means the value is not known, and then no record is written at all.
    const auto service = [&](std::uint8_t type, const std::vector<std::uint8_t>& response) {
        if (!response.empty()) {
            append(bytes, record(node,
                                 std::make_shared<ServiceProtocolHeader>(SERVICE_DEVICE, type, response,
                                                                         ServiceProtocolHeader::kUnrequested, 1),
                                 {}));
        }
    };
    service(3, node.version);
    service(2, node.serial);
    // The configuration has no such check: a node with default settings still gets this record,
    // after the other two.
    append(bytes, record(node, std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0}), node.config.GetBytes()));
    return bytes;
}

LogFixture& LogFixture::Node(const LogFixtureNode& node)
{
    append(bytes_, NodeRecords(node));
    return *this;
}

LogFixture& LogFixture::Nodes(const std::vector<LogFixtureNode>& nodes)
{
    for (const auto& node : nodes) {
        Node(node);
    }
    return *this;
}

LogFixture& LogFixture::Data(unsigned node, unsigned frame, const std::vector<std::uint8_t>& items, bool routed,
                             TavorinProtocol protocol)
{
    append(bytes_, ConnectionHandler::CreateFlashDumpStr(node, frame, routed, protocol, items));
    return *this;
}

LogFixture& LogFixture::Raw(const std::vector<std::uint8_t>& bytes)
{
    append(bytes_, bytes);
    return *this;
}

void LogFixture::Write(const std::filesystem::path& path) const
{
    CompressedWriter out(path.wstring(), std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    out.Close();
}

void damageCompressed(const std::filesystem::path& path, CompressedDamage damage)
{
    std::vector<char> bytes;
    {
        // The inner block closes the reader before the same path is opened again for writing
        // below.
        std::ifstream in(path, std::ios_base::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    switch (damage) {
    case CompressedDamage::CutInHalf:
        // A file of 101 bytes keeps its first 50.
        bytes.resize(bytes.size() / 2);
        break;
    case CompressedDamage::ChecksumFlipped: {
        // gzip ends with its CRC and the length (8 bytes), zlib with its
        // Adler sum, bzip2 with the stream CRC and a partial byte.
        const std::string name = path.string();
        const std::size_t fromEnd = utils::hasSuffix(name, std::string(".gz"))  ? 8
                                    : utils::hasSuffix(name, std::string(".z")) ? 1
                                                                                : 2;
        // In a .gz file of 100 bytes this inverts byte 92, the first one of the CRC; in a .z file
        // it is byte 99, and otherwise byte 98. The file must be at least as long as fromEnd.
        bytes[bytes.size() - fromEnd] = static_cast<char>(~bytes[bytes.size() - fromEnd]);
        break;
    }
    case CompressedDamage::BytesFlippedMidStream:
        // With 100 bytes, bytes 50 to 53 change. The file needs at least seven bytes for all four
        // positions to exist.
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 4; ++i) {
            // Inverting all bits, unlike writing a fixed value, is sure to change the byte.
            bytes[i] = static_cast<char>(~bytes[i]);
        }
        break;
    }
    std::ofstream out(path, std::ios_base::binary | std::ios_base::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tavorin::test
